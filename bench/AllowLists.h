#pragma once

#include "net/AllowList.h"

#include <QStringList>

// An allow list of `networks` entries whose last one, 127.0.0.0/8, is the
// only one a loopback peer matches: the check goes through every entry, as
// it does for a peer that is refused.
inline AllowList allowListEndingWithLoopback(int networks)
{
    QStringList items;
    for (int n = 1; n < networks; ++n)
        items << QStringLiteral("10.0.%1.0/24").arg(n);
    items << QStringLiteral("127.0.0.0/8");
    return *AllowList::parse({items.join(QLatin1Char(','))}).list;
}
