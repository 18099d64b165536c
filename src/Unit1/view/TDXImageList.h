#pragma once

#include "Unit1/view/TPictureCollectionItem.h"

#include <QObject>

#include <vector>

class TDXDraw;

// The picture store of a view. Its pictures' surfaces are made when the view
// sets up or restores its surfaces, never while drawing.
class TDXImageList : public QObject {
    Q_OBJECT
public:
    explicit TDXImageList(TDXDraw *owner);

    TPictureCollectionItem &Item(int index);

private:
    bool RestoreItems();

    std::vector<TPictureCollectionItem> items_;
};
