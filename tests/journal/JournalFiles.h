#pragma once

#include "journal/Clock.h"
#include "journal/Entries.h"

#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The wall and monotonic clocks of a test, moved by hand: 0 ms is
// 2026-12-17T06:47:47.000 in the tests' zone, UTC+01:00.
class ManualClock final : public journal::Clock {
public:
    static constexpr std::int64_t monoStartMs = 5'000'000;

    journal::Stamp now() override;
    void set(std::int64_t ms) { ms_ = ms; }
    void advance(std::int64_t ms) { ms_ += ms; }

private:
    std::int64_t ms_ = 0;
};

// Sets the zone the lines' local times are written in for the program.
void useTestTimeZone();

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);

// The whole lines of a journal, each read by a JSON reader: a line that is
// not one JSON object fails the test.
std::vector<QJsonObject> readJournal(const std::string &path);

// A short form of a line for tables: "port 7 keyboard written @16" or, for a
// fold, "port 7 keyboard written x59 @16-983" (ms of ManualClock).
std::string summary(const QJsonObject &line);

// The bytes the port was given by the orders a journal holds, folds
// expanded, in order.
std::vector<std::uint8_t> portBytes(const std::vector<QJsonObject> &lines);

// Entries of the kinds the station records.
journal::Entry held(std::uint8_t code, OrderSource cause = OrderSource::Keyboard);
journal::Entry clicked(std::uint8_t code, const std::string &caption);
journal::Entry refused(std::uint8_t code, const std::string &reason);
journal::Entry repeated(std::uint8_t code, double rttMs);
journal::Entry said(const std::string &text);

// A folder of its own for each test, removed after it.
class JournalTest : public testing::Test {
protected:
    JournalTest() { useTestTimeZone(); }
    std::string path(const std::string &name = "journal.jsonl") const
    {
        return folder_.filePath(name.c_str()).toStdString();
    }

private:
    QTemporaryDir folder_;
};
