#pragma once

#include <QString>
#include <QStringView>

namespace velorin::canvas {

// How a card reads its ruleset's selector: the kind marker drawn before the
// name, the name itself and how deep the card is indented. Everything is
// derived from the selector text given; nothing else is read.
//
// The selector is first trimmed of spaces at both ends (line breaks stay).
// Its leading tag is the text before the first of a set of split characters,
// lower-cased: "[.:# >+~" for the void-tag test, the same plus "*" for the
// text-tag test.
class NodeSelector
{
public:
    explicit NodeSelector(QStringView selector);

    // The trimmed selector.
    const QString &selector() const { return m_selector; }

    bool isId() const;     // begins with "#"
    bool isClass() const;  // begins with "."
    bool isNested() const; // begins with "&"
    // Neither an id, a class nor a nested selector.
    bool isElementSelector() const;
    // The leading tag is one of the void HTML tags (img, input, br, ...).
    bool isSelfClosing() const;
    // The leading tag as cut for the text-tag test.
    QString baseTag() const;
    // An element selector, not void, whose tag is a text tag (p, h1, span,
    // ...); every other element selector is a widget element, the universal
    // selector, pseudo and attribute selectors and the empty one included.
    bool isTextElement() const;
    bool isWidgetElement() const;

    // "#", "&", "/>" for a void tag, else "•".
    QString prefixLabel() const;
    // The symbol drawn instead of the label: "character" for a text element,
    // "app" for a widget element, none (empty) otherwise.
    QString prefixSymbol() const;
    // The selector as the card prints it: without the "#" or "." of an id
    // or class, without the "&" of a nested selector (then trimmed).
    QString displayName() const;
    // 0 for an id selector; otherwise, over the comma-separated parts, the
    // largest count of compounds (the parts between spaces and ">", "+", "~")
    // less one, at most 5.
    int indentLevel() const;

private:
    QString m_selector;
};

} // namespace velorin::canvas
