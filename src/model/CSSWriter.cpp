#include "CSSWriter.h"

#include "DocumentWriter.h"
#include "TextBuffer.h"
#include "WrittenRules.h"

#include <array>
#include <utility>

// The writer is split in units of its own, all in CSSWriter::detail:
// DocumentWriter (the walk over the rulesets), TextBuffer (the output),
// WrittenRules (what one generation wrote, for the next to copy),
// NestedHeaders (how a rule is written inside its parent), KeptTextWriter
// (text kept as written) and StructureGuards (escaping and closing what
// typed text would break, with CSSTextSafety's answers).

namespace velorin::model::CSSWriter {

using namespace detail;

namespace {

// The whole text, with its blocks recorded in next; previous: an earlier
// generation of the same rules whose unchanged blocks are copied.
void writeRecorded(const CSSRulesetList &rulesets, const QStringList &header, const QStringList &trailer,
                   qsizetype sizeHint, const WrittenRules &previous, WrittenRules &next)
{
    TextBuffer out(QString(), sizeHint + sizeHint / 4);
    DocumentWriter(out, rulesets, previous, next).writeDocument(header, trailer);
    next.text = out.takeFitted();
}

// The blocks next recorded.
std::vector<WrittenBlock> blocksOf(const WrittenRules &next)
{
    std::vector<WrittenBlock> blocks;
    blocks.reserve(size_t(next.blocks.size()));
    for (const WrittenRules::Block &block : std::as_const(next.blocks))
        blocks.push_back({block.offset, block.length, block.index, block.count, block.level, block.takeChildren});
    return blocks;
}

} // namespace

QString generate(const CSSRulesetList &rulesets, const QStringList &header, const QStringList &trailer,
                 qsizetype sizeHint, QString buffer)
{
    TextBuffer out(std::move(buffer), sizeHint + sizeHint / 4);
    DocumentWriter(out, rulesets).writeDocument(header, trailer);
    return out.take();
}

QString commentsBeforeBlock(const QStringList &comments)
{
    TextBuffer out(QString(), 64);
    const CSSRulesetList none;
    DocumentWriter(out, none).writeCommentsBeforeBlock(comments);
    return out.take();
}

namespace {

// What the last generation of the two files generated last wrote. The file
// is told by its address, only to choose the slot: a slot of another file
// copies nothing, as no rule belongs to two files.
struct Slot
{
    const CSSFile *file = nullptr;
    WrittenRules last;
};

std::array<Slot, 2> &slots()
{
    static std::array<Slot, 2> slots;
    return slots;
}

} // namespace

BlockwiseText generateBlockwise(const CSSFile *file, const CSSRulesetList &rulesets, const QStringList &header,
                                const QStringList &trailer, qsizetype sizeHint)
{
    std::array<Slot, 2> &all = slots();
    if (all[0].file != file)
        std::swap(all[0], all[1]); // the file's own slot, or the older one
    Slot &slot = all[0];
    if (slot.file != file)
        slot.last.clear();
    slot.file = file;
    WrittenRules next;
    writeRecorded(rulesets, header, trailer, sizeHint, slot.last, next);
    BlockwiseText result{next.text, blocksOf(next)};
    slot.last = std::move(next);
    return result;
}

void forgetGeneration(const CSSFile *file)
{
    for (Slot &slot : slots()) {
        if (slot.file == file)
            slot = Slot();
    }
}

BlockwiseText generateBlockwise(const CSSRulesetList &rulesets, const QStringList &header, const QStringList &trailer,
                                qsizetype sizeHint)
{
    const WrittenRules none;
    WrittenRules next;
    writeRecorded(rulesets, header, trailer, sizeHint, none, next);
    return BlockwiseText{next.text, blocksOf(next)};
}

std::optional<WrittenStretch> generateStretch(const CSSRulesetList &rulesets, qsizetype index,
                                              const QStringList &trailer, qsizetype sizeHint,
                                              const std::function<StretchStep(qsizetype, qsizetype)> &step)
{
    const WrittenRules none;
    WrittenRules next;
    TextBuffer out(QString(), sizeHint);
    const qsizetype end = DocumentWriter(out, rulesets, none, next)
                              .writeRulesetsFrom(index, DocumentWriter::Separator::None, trailer, &step);
    if (end < 0)
        return std::nullopt;
    next.text = out.takeFitted();
    return WrittenStretch{BlockwiseText{next.text, blocksOf(next)}, end};
}

std::optional<QString> generateBlock(const CSSRulesetList &rulesets, const WrittenBlock &block,
                                     const QStringList &trailer)
{
    TextBuffer out(QString(), 256);
    const qsizetype next =
        DocumentWriter(out, rulesets)
            .writeBlockAlone(block.firstRuleset, block.level, block.takeChildren,
                             trailer.isEmpty() ? DocumentWriter::Trailer::None : DocumentWriter::Trailer::Follows);
    if (next != block.firstRuleset + block.rulesetCount)
        return std::nullopt;
    return out.take();
}

} // namespace velorin::model::CSSWriter
