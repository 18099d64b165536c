/*
 * Holds the view's pictures, loaded from the program's resources in table order. It registers a
 * restore step with the owning view, and that step rebuilds each picture's drawing surface.
 */
#include "TDXImageList.h"

#include "TDXDraw.h"

#include <algorithm>

namespace {

struct PictureEntry {
    const char *name;
    const char *resource;
};

// Items in index order.
constexpr PictureEntry pictures[] = {
    {"base", ":/pictures/base.bmp"},
};

} // namespace

TDXImageList::TDXImageList(TDXDraw *owner) : QObject(owner)
{
    for (const PictureEntry &entry : pictures)
        items_.emplace_back(QString::fromLatin1(entry.name), QImage(QString::fromLatin1(entry.resource)));
    // The step captures this. Because the list is a child of the view, the view drops the step
    // once the list is deleted.
    owner->AddRestoreStep(this, [this] { return RestoreItems(); });
}

int TDXImageList::Count() const { return int(items_.size()); }

// at() throws on a bad index, so -1 or Count() fails instead of reading past the list.
TPictureCollectionItem &TDXImageList::Item(int index) { return items_.at(std::size_t(index)); }

bool TDXImageList::RestoreItems()
{
    // all_of stops at the first item that fails, so later items are not restored on that pass.
    return std::all_of(items_.begin(), items_.end(), [](TPictureCollectionItem &item) { return item.Restore(); });
}
