#include "TextAgreement.h"

#include "KeptText.h"
#include "WrittenPieces.h"
#include "platform/Text.h"

namespace velorin::model {

void TextAgreement::forget()
{
    m_known = false;
    m_prefixOpen = m_suffixOpen = false;
    m_replaced.clear();
}

void TextAgreement::matchAll(const WrittenPieces &text)
{
    m_known = true;
    m_prefix = m_suffix = m_size = text.size();
    m_prefixOpen = m_suffixOpen = false;
    m_replaced.clear();
}

void TextAgreement::pieceReplacing(qsizetype index, qsizetype oldLength)
{
    if (m_prefixOpen || m_suffixOpen)
        forget();
    if (m_known)
        m_replaced.emplace(index, oldLength); // the first length counts
}

void TextAgreement::textEdited(qsizetype offset, qsizetype removed, qsizetype added)
{
    if (!m_known)
        return;
    if (!m_replaced.empty()) {
        forget();
        return;
    }
    const qsizetype afterEdit = m_size - offset - removed; // units after the edit
    if (m_prefix >= offset) {
        m_prefix = offset;
        m_prefixOpen = true;
    }
    if (m_suffix >= afterEdit) {
        m_suffix = afterEdit;
        m_suffixOpen = true;
    }
    m_size += added - removed;
}

void TextAgreement::piecesReplacing(const WrittenPieces &text, qsizetype first, qsizetype last, qsizetype newCount)
{
    Q_ASSERT(newCount > 0 && first < last);
    if (m_prefixOpen || m_suffixOpen)
        forget();
    if (!m_known)
        return;
    // What the pieces [first, last) were when the agreement was worked out
    // (those replaced since with their length then). The first new piece
    // stands for them all and the others for nothing, so that the pieces
    // outside them are where they were, counted from either end, exactly
    // when they are in the text.
    qsizetype oldLength = text.offsetOf(last) - text.offsetOf(first);
    auto replaced = m_replaced.lower_bound(first);
    for (; replaced != m_replaced.end() && replaced->first < last; replaced = m_replaced.erase(replaced))
        oldLength += replaced->second - text.pieceLength(replaced->first);
    // Those after them move with their indexes.
    if (const qsizetype shift = newCount - (last - first); shift != 0) {
        std::map<qsizetype, qsizetype> after;
        after.merge(m_replaced); // all of it; those before are put back as they were
        for (auto &[index, length] : after)
            m_replaced.emplace(index < last ? index : index + shift, length);
    }
    m_replaced.emplace(first, oldLength);
    for (qsizetype added = 1; added < newCount; ++added)
        m_replaced.emplace(first + added, 0);
}

namespace {

// How far the pieces [from, to), the first beginning at offset, agree with
// reference at the same place: the offset of the first difference, or to's
// offset when there is none.
std::optional<qsizetype> agreeForward(const WrittenPieces &text, const KeptText &reference, qsizetype from,
                                      qsizetype to, qsizetype offset)
{
    for (qsizetype index = from; index < to; ++index) {
        const QStringView piece = text.piece(index);
        const std::optional<qsizetype> common = reference.commonPrefixAt(offset, piece);
        if (!common)
            return std::nullopt;
        offset += *common;
        if (*common < piece.size())
            break;
    }
    return offset;
}

// As agreeForward(), from the end: pieces [from, to) taken from to - 1 down,
// the last ending fromEnd units before the end of text and of reference.
// How many units from the end agree.
std::optional<qsizetype> agreeBackward(const WrittenPieces &text, const KeptText &reference, qsizetype from,
                                       qsizetype to, qsizetype fromEnd)
{
    for (qsizetype index = to - 1; index >= from; --index) {
        const QStringView piece = text.piece(index);
        const std::optional<qsizetype> common = reference.commonSuffixBefore(reference.size() - fromEnd, piece);
        if (!common)
            return std::nullopt;
        fromEnd += *common;
        if (*common < piece.size())
            break;
    }
    return fromEnd;
}

} // namespace

bool TextAgreement::compareAll(const WrittenPieces &text, const KeptText &reference)
{
    m_replaced.clear();
    const std::optional<qsizetype> prefix = agreeForward(text, reference, 0, text.pieceCount(), 0);
    if (!prefix)
        return false;
    std::optional<qsizetype> suffix = *prefix;
    if (*prefix != text.size() || text.size() != reference.size())
        suffix = agreeBackward(text, reference, 0, text.pieceCount(), 0);
    if (!suffix)
        return false;
    m_prefix = *prefix;
    m_suffix = *suffix;
    m_size = text.size();
    m_known = true;
    return true;
}

std::optional<qsizetype> TextAgreement::scanForward(const WrittenPieces &text, const KeptText &reference) const
{
    const qsizetype first = m_replaced.begin()->first;
    qsizetype now = text.offsetOf(first); // where the text now is
    if (m_prefix < now)
        return m_prefix;  // the difference lies before every replaced piece
    qsizetype then = now; // the same place in the text as it was
    qsizetype index = first;
    auto replaced = m_replaced.begin();
    const qsizetype count = text.pieceCount();
    while (index < count) {
        if (replaced != m_replaced.end() && replaced->first == index) {
            const QStringView piece = text.piece(index);
            const std::optional<qsizetype> common = reference.commonPrefixAt(now, piece);
            if (!common)
                return std::nullopt;
            if (*common < piece.size())
                return now + *common;
            now += piece.size();
            then += replaced->second;
            ++index;
            ++replaced;
            continue;
        }
        // A run of pieces left as they were.
        const qsizetype runEnd = replaced == m_replaced.end() ? count : replaced->first;
        const qsizetype runLength = text.offsetOf(runEnd) - now;
        if (replaced == m_replaced.end() && text.size() == reference.size() && m_suffix >= runLength)
            return text.size(); // the tail, which agreed from the end, is in the same place
        if (now == then && m_prefix >= now) {
            if (m_prefix < now + runLength)
                return m_prefix; // the same difference, in the same place
            now += runLength;
            then += runLength;
            index = runEnd;
            continue;
        }
        const std::optional<qsizetype> reached = agreeForward(text, reference, index, runEnd, now);
        if (!reached || *reached < now + runLength)
            return reached;
        then += *reached - now;
        now = *reached;
        index = runEnd;
    }
    return now;
}

std::optional<qsizetype> TextAgreement::scanBackward(const WrittenPieces &text, const KeptText &reference,
                                                     qsizetype prefix) const
{
    const qsizetype last = m_replaced.rbegin()->first;
    // Units from the end, now and as the text was.
    qsizetype now = text.size() - text.offsetOf(last + 1);
    if (m_suffix < now)
        return m_suffix;
    qsizetype then = now;
    qsizetype index = last;
    auto replaced = m_replaced.rbegin();
    while (index >= 0) {
        if (replaced != m_replaced.rend() && replaced->first == index) {
            const QStringView piece = text.piece(index);
            const std::optional<qsizetype> common = reference.commonSuffixBefore(reference.size() - now, piece);
            if (!common)
                return std::nullopt;
            if (*common < piece.size())
                return now + *common;
            now += piece.size();
            then += replaced->second;
            --index;
            ++replaced;
            continue;
        }
        const qsizetype runStart = replaced == m_replaced.rend() ? 0 : replaced->first + 1;
        const qsizetype runLength = text.offsetOf(index + 1) - text.offsetOf(runStart);
        if (replaced == m_replaced.rend() && text.size() == reference.size() && prefix >= runLength)
            return text.size(); // the head agrees from the start, in the same place
        if (now == then && m_suffix >= now) {
            if (m_suffix < now + runLength)
                return m_suffix;
            now += runLength;
            then += runLength;
            index = runStart - 1;
            continue;
        }
        const std::optional<qsizetype> reached = agreeBackward(text, reference, runStart, index + 1, now);
        if (!reached || *reached < now + runLength)
            return reached;
        then += *reached - now;
        now = *reached;
        index = runStart - 1;
    }
    return now;
}

bool TextAgreement::compareAroundEdits(const WrittenPieces &text, const KeptText &reference)
{
    const qsizetype size = text.size();
    const bool sameSize = size == reference.size();
    if (m_prefixOpen) {
        // From the start of the first edit on, up to where the end agrees:
        // when the texts are as long, everything from there on agrees.
        const qsizetype agreedEnd = sameSize ? size - m_suffix : size;
        qsizetype at = m_prefix;
        while (at < agreedEnd && at < reference.size()) {
            const qsizetype index = text.pieceAt(at);
            const QStringView rest = text.piece(index).sliced(at - text.offsetOf(index));
            const std::optional<qsizetype> common = reference.commonPrefixAt(at, rest);
            if (!common)
                return false;
            at += *common;
            if (*common < rest.size())
                break;
        }
        m_prefix = sameSize && at >= agreedEnd ? size : at;
        m_prefixOpen = false;
    }
    if (m_suffixOpen) {
        // From the end of the last edit back; when the texts are as long,
        // the first difference from the start stops it.
        qsizetype fromEnd = m_suffix;
        while (fromEnd < size && fromEnd < reference.size()) {
            const qsizetype end = size - fromEnd;
            const qsizetype index = text.pieceAt(end - 1);
            const QStringView rest = text.piece(index).first(end - text.offsetOf(index));
            const std::optional<qsizetype> common = reference.commonSuffixBefore(reference.size() - fromEnd, rest);
            if (!common)
                return false;
            fromEnd += *common;
            if (*common < rest.size())
                break;
        }
        m_suffix = fromEnd;
        m_suffixOpen = false;
    }
    return true;
}

bool TextAgreement::update(const WrittenPieces &text, const KeptText &reference)
{
    if (!m_known)
        return compareAll(text, reference);
    if ((m_prefixOpen || m_suffixOpen) && !compareAroundEdits(text, reference)) {
        forget();
        return false;
    }
    if (m_replaced.empty())
        return true;
    const std::optional<qsizetype> prefix = scanForward(text, reference);
    const std::optional<qsizetype> suffix = prefix ? scanBackward(text, reference, *prefix) : std::nullopt;
    if (!suffix) {
        forget();
        return false;
    }
    m_prefix = *prefix;
    m_suffix = *suffix;
    m_size = text.size();
    m_replaced.clear();
    return true;
}

std::optional<bool> TextAgreement::sameUnicodeText(const WrittenPieces &text, const KeptText &reference)
{
    if (!update(text, reference))
        return std::nullopt;
    const qsizetype size = text.size();
    const qsizetype referenceSize = reference.size();
    const qsizetype prefix = m_prefix;
    if (size == referenceSize && prefix == size)
        return true;
    // Two different ASCII characters that nothing after them can combine
    // with settle it, as for the whole text.
    if (prefix < size && prefix < referenceSize && text.at(prefix).unicode() < 0x80 && reference.asciiAt(prefix) >= 0
        && (prefix + 1 == size || text.at(prefix + 1).unicode() < 0x300)
        && (prefix + 1 == referenceSize || reference.asciiAt(prefix + 1) >= 0)) {
        return false;
    }
    // Otherwise the stretch where they differ, cut where both hold the same
    // ASCII character (or end), is compared as Unicode text: an ASCII
    // character is never decomposed and nothing combines across it.
    qsizetype cut = prefix;
    const auto cutsCleanly = [&](qsizetype at) {
        return (at == size || text.at(at).unicode() < 0x80) && (at == referenceSize || reference.asciiAt(at) >= 0);
    };
    while (cut > 0 && !cutsCleanly(cut)) {
        const bool pair = cut >= 2 && text.at(cut - 1).isLowSurrogate() && text.at(cut - 2).isHighSurrogate();
        cut -= pair ? 2 : 1;
    }
    qsizetype suffix = qMin(m_suffix, qMin(size, referenceSize) - cut);
    while (suffix > 0 && text.at(size - suffix).unicode() >= 0x80)
        suffix = qMax<qsizetype>(0, suffix - (text.at(size - suffix).isHighSurrogate() ? 2 : 1));
    const std::optional<QString> referenceStretch = reference.slice(cut, referenceSize - suffix);
    if (!referenceStretch)
        return std::nullopt;
    return platform::canonicallyEqual(text.slice(cut, size - suffix), *referenceStretch);
}

} // namespace velorin::model
