#pragma once

#include <QImage>

// One picture of a picture store: the stored picture, and the surface made
// from it in the display's format with its black made transparent.
class TPictureCollectionItem {
public:
    explicit TPictureCollectionItem(QImage picture);

    // One pattern covers the whole picture: the item's size is the picture's.
    int Width() const;
    int Height() const;
    // Makes the surface again from the stored picture; false when it cannot.
    bool Restore();
    // Copies the picture with its top-left corner at (x, y), skipping its
    // black pixels and cutting off what lies outside `dest`.
    void Draw(QImage &dest, int x, int y, int pattern) const;

private:
    QImage picture_;
    QImage surface_;
};
