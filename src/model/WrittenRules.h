#pragma once

// What one generation of the writer wrote, block by block, so that the next
// copies the blocks of unchanged rules instead of writing them again.

#include "ItemId.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace velorin::model::CSSWriter::detail {

// What one generation wrote for each rule outside an at-rule block or in an
// @media block (with the rules written inside it), so that the next
// generation copies the text of the rules nobody wrote since instead of
// writing it again. Which rule is which is told by its id, which is never
// given twice, and whether it changed by its write count.
struct WrittenRules
{
    struct Stamp
    {
        ItemId id;                     // null: the end of the list
        std::optional<quint32> writes; // nothing: too many to tell
    };
    struct Block
    {
        qsizetype offset = 0;
        qsizetype length = 0;
        // The stamps of the rules written, then that of the rule after them,
        // whose reading decided where the block ends.
        qsizetype firstStamp = 0;
        qsizetype index = 0; // of the block's first rule
        qsizetype count = 0;
        int level = 0;
        bool takeChildren = false;
    };

    void clear()
    {
        text = QString();
        stamps.clear();
        blocks.clear();
        blockOf.clear();
    }

    QString text;
    QList<Stamp> stamps;
    QList<Block> blocks;
    QHash<ItemId, qsizetype> blockOf; // by the id of the block's first rule
};

} // namespace velorin::model::CSSWriter::detail
