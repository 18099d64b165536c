/*
 * Loads the listed resource pictures into items in index order and has the view remake their
 * surfaces at each set-up or restore.
 */
#include "Unit1/view/TDXImageList.h"

#include "Unit1/view/TDXDraw.h"

#include <algorithm>

namespace {

// The pictures' resources, in index order.
constexpr const char *pictures[] = {
    ":/pictures/base.bmp",
};

} // namespace

TDXImageList::TDXImageList(TDXDraw *owner) : QObject(owner)
{
    for (const char *resource : pictures)
        items_.emplace_back(QImage(QString::fromLatin1(resource)));
    owner->AddRestoreStep(this, [this] { return RestoreItems(); });
}

TPictureCollectionItem &TDXImageList::Item(int index) { return items_.at(std::size_t(index)); }

bool TDXImageList::RestoreItems()
{
    // Stops at the first failing item, which fails the whole restore.
    return std::all_of(items_.begin(), items_.end(), [](TPictureCollectionItem &item) { return item.Restore(); });
}
