#pragma once

// Owns one file descriptor and closes it once, however the owner is left.
class FdHandle
{
public:
    FdHandle() = default;
    explicit FdHandle(int fd) : m_fd(fd) {}
    FdHandle(FdHandle &&other) noexcept : m_fd(other.release()) {}
    FdHandle &operator=(FdHandle &&other) noexcept;
    FdHandle(const FdHandle &) = delete;
    FdHandle &operator=(const FdHandle &) = delete;
    ~FdHandle() { reset(); }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int m_fd = -1;
};
