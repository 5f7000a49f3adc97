/*
 * Builds made-up but realistic CSS from a seed, as one text or as a folder of files. Random
 * supplies the numbers, the word tables supply the vocabulary, and Generator turns both into text:
 * a fixed kind of preamble, then randomly chosen blocks until the wanted size is near, then a
 * footer. One random sequence runs through a whole text, so adding, removing or moving a single
 * draw, or changing the length of a table, changes what follows it. generateFolder() first plans
 * paths, sizes and seeds with a Random of its own, then has each file generated from its own seed
 * and written to disk.
 */
#include "StylesheetGenerator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLatin1String>

#include <cstddef>

namespace velorin::bench {

namespace {

// SplitMix64: small, fast and the same everywhere, which the distributions
// of <random> are not.
class Random
{
public:
    // The seed is mixed first: unmixed, seed n + 1 would replay seed n's
    // sequence one step ahead.
    explicit Random(quint32 seed)
        : m_state(mix(quint64(seed) ^ 0x5EED5EED5EED5EEDull))
    {
    }

    // Advances the state by an odd constant and mixes a copy of it. The state itself stays a plain
    // counter modulo 2^64, so it runs through all its values before one repeats. The upper 32 bits
    // of the mixed value are the result.
    quint32 next() { return quint32(mix(m_state += 0x9E3779B97F4A7C15ull) >> 32); }

    // In [0, count).
    int below(int count) { return int((quint64(next()) * quint64(count)) >> 32); }
    // In [low, high].
    int between(int low, int high) { return low + below(high - low + 1); }
    // below(100) gives 0 to 99, so a chance of 0 never holds and 100 always does. Either way one
    // number is drawn.
    bool percent(int chance) { return below(100) < chance; }

    // Takes the array by reference so that its length is deduced; a plain pointer would not
    // compile. Each entry has the same chance, which is why some tables repeat an entry to make it
    // more frequent.
    template<std::size_t N>
    const char *pick(const char *const (&words)[N])
    {
        return words[below(int(N))];
    }

private:
    // Shifts and multiplications by odd numbers, with unsigned arithmetic wrapping modulo 2^64.
    // Each step can be undone, so different inputs give different outputs. It is static because
    // the constructor calls it while m_state is still being initialised.
    static quint64 mix(quint64 z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // The counter that next() advances. Copying a Random copies this value, and both copies then
    // yield the same sequence.
    quint64 m_state;
};

// Base names without a leading dot. They also become parts of custom property and keyframe names,
// so an entry has to be a valid piece of an identifier after "." as well as after "--".
const char *const Components[] = {
    "btn",          "card",        "nav",        "navbar",    "modal",    "dropdown",  "alert",  "badge",
    "form-control", "input-group", "list-group", "table",     "tooltip",  "popover",   "toast",  "breadcrumb",
    "pagination",   "progress",    "spinner",    "accordion", "carousel", "offcanvas", "tabs",   "hero",
    "site-footer",  "masthead",    "sidebar",    "avatar",    "chip",     "menu",      "search", "pricing",
};
// Follow a component after two underscores, as in ".card__title".
const char *const Elements[] = {
    "title", "body", "header", "footer", "icon",    "label",   "item", "link",
    "image", "text", "close",  "toggle", "content", "actions", "meta", "caption",
};
// Follow a component after two hyphens, as in ".btn--primary"; writeThemeBlock() also appends them
// to ".theme-".
const char *const Modifiers[] = {
    "primary", "secondary", "success", "danger",  "warning", "info",     "light",   "dark",
    "lg",      "sm",        "outline", "compact", "flush",   "vertical", "inverse", "ghost",
};
// Written as a second class on the same element, as in ".nav.is-open".
const char *const States[] = {
    "is-active", "is-open", "is-loading", "has-error", "is-selected", "is-collapsed", "is-sticky",
};
const char *const Tags[] = {
    "a",     "button", "div", "span",  "ul", "ol", "li",      "p",   "h1",      "h2",     "h3",       "h4",   "input",
    "label", "img",    "svg", "table", "td", "th", "section", "nav", "article", "select", "textarea", "code",
};
const char *const Ids[] = {
    "main", "app", "site-header", "primary-nav", "content", "search-form", "footer", "sidebar",
};
// Quoted values, a case flag, and strings that hold braces and semicolons.
const char *const Attributes[] = {
    "[type=\"checkbox\"]",
    "[type='radio']",
    "[href^=\"https://\"]",
    "[href$=\".pdf\" i]",
    "[data-state=\"open\"]",
    "[aria-expanded=\"true\"]",
    "[aria-current='page']",
    "[disabled]",
    "[hidden]",
    "[target=\"_blank\"]",
    "[data-config='{\"theme\": \"dark\"; \"dense\": true}']",
    "[title~=\"note;\"]",
    "[lang|=\"en\"]",
    "[class*=\"col-\"]",
    "[data-placeholder=\"}\"]",
};
// Each entry brings its own one or two colons, so putCompound() appends it with nothing in
// between.
const char *const Pseudos[] = {
    ":hover",
    ":focus",
    ":focus-visible",
    ":active",
    ":first-child",
    ":last-child",
    ":nth-child(2n + 1)",
    ":nth-of-type(3)",
    ":not(.disabled)",
    ":not(:last-child)",
    ":is(h1, h2, h3)",
    ":where(.dark, [data-theme=\"dark\"])",
    ":checked",
    ":disabled",
    ":empty",
    ":focus-within",
    ":has(> img)",
    "::before",
    "::after",
    "::placeholder",
    "::selection",
    "::-webkit-scrollbar",
    ":nth-last-child(-n + 2)",
    ":lang(de)",
};
// Generated utility classes escape their separators.
const char *const Utilities[] = {
    "sm\\:flex",          "md\\:grid-cols-3",     "hover\\:bg-blue-500:hover", "w-1\\/2",
    "lg\\:px-8",          "focus\\:ring-2:focus", "dark\\:text-white",         "-mt-4",
    "\\32xl\\:container", "top-\\[117px\\]",
};
// One entry is a comma-separated list of two queries, so code that reads the prelude meets commas
// outside parentheses too.
const char *const MediaConditions[] = {
    "(min-width: 576px)",
    "(min-width: 768px)",
    "(min-width: 992px)",
    "(min-width: 1200px)",
    "(max-width: 767.98px)",
    "screen and (max-width: 575.98px)",
    "(prefers-color-scheme: dark)",
    "(prefers-reduced-motion: reduce)",
    "print",
    "(min-width: 768px) and (max-width: 1199.98px)",
    "only screen and (-webkit-min-device-pixel-ratio: 2), only screen and (min-resolution: 192dpi)",
    "(hover: hover) and (pointer: fine)",
    "(orientation: landscape)",
    "screen and (min-width: 60em)",
};
const char *const NestedMediaConditions[] = {
    "(min-width: 768px)", "(hover: hover)", "(prefers-reduced-motion: reduce)", "print", "(max-width: 575.98px)",
};
// The preamble declares a "--color-" property for each of these names, and putColor(),
// putVariableChain() and writeThemeBlock() use the same table. A name added here is therefore
// declared and referenced without further changes.
const char *const ColorNames[] = {
    "primary", "secondary", "accent",     "text",       "text-muted", "surface",
    "border",  "link",      "link-hover", "focus-ring", "danger",     "success",
};
const char *const NamedColors[] = {
    "transparent", "currentColor", "white", "black", "inherit", "rebeccapurple", "tomato",
};
// Repeats set the weights: px has three chances in ten, rem two, and the other units one each.
const char *const LengthUnits[] = {"px", "px", "px", "rem", "rem", "em", "%", "vw", "vh", "ch"};
const char *const ColorProperties[] = {
    "color",  "background-color",    "border-color", "outline-color",         "fill",
    "stroke", "border-bottom-color", "caret-color",  "text-decoration-color",
};
// Shorthands that take one to four lengths.
const char *const BoxProperties[] = {
    "margin", "padding", "border-radius", "inset", "padding-inline", "margin-block",
};
// Properties that are given exactly one length; those that take a list are in BoxProperties.
const char *const LengthProperties[] = {
    "gap",
    "width",
    "max-width",
    "min-height",
    "top",
    "left",
    "font-size",
    "margin-top",
    "row-gap",
    "letter-spacing",
    "flex-basis",
    "height",
    "outline-offset",
    "text-indent",
    "padding-left",
    "margin-block-end",
};
// Whole declarations without the closing semicolon, which the callers supply or, before a closing
// brace, leave out.
const char *const KeywordDeclarations[] = {
    "display: flex",
    "display: none",
    "display: inline-block",
    "display: grid",
    "position: relative",
    "position: absolute",
    "position: sticky",
    "overflow: hidden",
    "text-align: center",
    "cursor: pointer",
    "white-space: nowrap",
    "align-items: center",
    "justify-content: space-between",
    "flex-wrap: wrap",
    "font-weight: 600",
    "line-height: 1.5",
    "opacity: 0.65",
    "z-index: 1050",
    "pointer-events: none",
    "user-select: none",
    "-webkit-appearance: none",
    "-moz-appearance: none",
    "appearance: none",
    "text-overflow: ellipsis",
    "vertical-align: middle",
    "box-sizing: border-box",
    "visibility: hidden",
    "list-style: none",
    "text-decoration: underline dotted",
    "-webkit-font-smoothing: antialiased",
    "flex: 1 1 auto",
    "object-fit: cover",
    "aspect-ratio: 16 / 9",
    "isolation: isolate",
    "scroll-behavior: smooth",
};
// The first entry spans two adjacent literals, which the language joins into one string. It must
// stay first: the preamble uses FontStacks[0] for "--font-sans".
const char *const FontStacks[] = {
    "system-ui, -apple-system, \"Segoe UI\", Roboto, \"Helvetica Neue\", \"Noto Sans\", "
    "\"Liberation Sans\", Arial, sans-serif",
    "SFMono-Regular, Menlo, Monaco, Consolas, \"Liberation Mono\", \"Courier New\", monospace",
    "Georgia, Cambria, \"Times New Roman\", Times, serif",
    "\"Inter var\", Inter, ui-sans-serif, sans-serif",
    "'Fira Sans', 'Open Sans', sans-serif",
};
// Strings with braces, semicolons, comment starts and escapes.
const char *const ContentStrings[] = {
    "\"\"",
    "\"{\"",
    "\"}\"",
    "\"; \"",
    "\"\\201C\"",
    "\"\\2014 \\00A0\"",
    "\"a { b: c; }\"",
    "'/* not a comment */'",
    "\"\\\"\"",
    "attr(data-label) \": \"",
    "\"\u2192\"",
    "counter(item) \". \"",
    "'{;}'",
    "\"\\f101\"",
};
const char *const Easings[] = {
    "ease", "ease-in-out", "linear", "cubic-bezier(0.4, 0, 0.2, 1)", "steps(4, end)",
};
// The text goes between comment delimiters, so an entry must not contain the closing one. One
// entry has non-ASCII letters, so the texts are written with putUnicode().
const char *const CommentTexts[] = {
    "Reset",
    "TODO: drop once the old header is gone",
    "Fallback for older browsers",
    "Matches the design tokens",
    "stylelint-disable-next-line declaration-no-important",
    "IE11",
    "Keep in sync with _variables.scss",
    "1",
    "Overlay above the sticky header",
    "Safari needs this",
    "prettier-ignore",
    "\u00dcberschriften und Abst\u00e4nde",
    "See #482: focus ring was clipped",
    "--- layout ---",
};
// The "." entry is CSS notation for a grid cell that belongs to no named area.
const char *const AreaNames[] = {"header", "nav", "main", "aside", "footer", "sidebar", "ads", "."};
// The array holds 64 characters and a terminating null. Indexes from below(64) end at 63 and so
// never reach the null.
constexpr char Base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes one stylesheet by appending to m_out. The put functions add a fragment at the current
// position and leave what surrounds it to the caller; the write functions for rules and blocks end
// with a line break, so the next one starts on a fresh line. A level parameter counts indentation
// steps of two spaces.
class Generator
{
public:
    explicit Generator(quint32 seed)
        : m_random(seed)
    {
    }

    // The size is compared in UTF-16 units of m_out, not in encoded bytes; the two differ slightly
    // where a comment or content string is not ASCII. A target smaller than the preamble, zero
    // included, skips the loop and still yields the preamble and the footer.
    QString generate(qsizetype targetBytes)
    {
        // The extra room is for the last block, which may run past the target. A longer block only
        // costs a reallocation.
        m_out.reserve(targetBytes + 4096);
        writePreamble();
        // The footer is short; a block is written while the text is short of
        // the target, so the text overshoots by at most one block.
        while (m_out.size() < targetBytes - 64)
            writeTopLevelBlock();
        // The footer is 62 characters long and the loop stops at 64 below the target or later, so
        // the text ends at most two characters short.
        writeFooter();
        // A member is not moved out by a plain return, so without std::move the whole text would
        // be shared or copied. The object has given its text away afterwards and is meant for one
        // call.
        return std::move(m_out);
    }

private:
    // Turns each byte into one character, which is right for ASCII literals only. Text with
    // multi-byte UTF-8 characters has to go through putUnicode(), or each of its bytes would
    // become a character of its own.
    void put(const char *text) { m_out += QLatin1String(text); }
    void put(char ch) { m_out += QLatin1Char(ch); }
    void putNumber(int number) { m_out += QString::number(number); }
    void putUnicode(const char *utf8) { m_out += QString::fromUtf8(utf8); }
    // Level 0 appends an empty string, so top-level code can call this without a check.
    void indent(int level) { m_out.append(QString(level * 2, QLatin1Char(' '))); }

    // A line break, with no space left before it.
    void newLine()
    {
        // Callers break the line just after text such as "box-shadow: ", whose trailing space
        // would otherwise stay at the end of the line. The loop also ends on an empty text, since
        // endsWith() is then false.
        while (m_out.endsWith(QLatin1Char(' ')))
            m_out.chop(1);
        put('\n');
    }

    // Zero is written without a unit, as minifiers and people do.
    void putPixels(int pixels)
    {
        putNumber(pixels);
        if (pixels != 0)
            put("px");
    }

    // ---- Values ------------------------------------------------------------

    void putHex(int digits)
    {
        static const char hex[] = "0123456789abcdef";
        put('#');
        // Draws digit by digit, so leading zeros appear as often as other digits and the length is
        // exactly what was asked for.
        for (int i = 0; i < digits; ++i)
            put(hex[m_random.below(16)]);
    }

    // Nine equally likely draws: two of them give six-digit hex, so that form is twice as frequent
    // as each other one. The last draw, 8, gives a var() chain, which ends in putHex() rather than
    // here and so cannot recurse.
    void putColor()
    {
        switch (m_random.below(9)) {
        case 0:
            putHex(3);
            return;
        case 1:
        case 2:
            putHex(6);
            return;
        case 3:
            putHex(8);
            return;
        case 4:
            put("rgba(");
            putNumber(m_random.below(256));
            put(", ");
            putNumber(m_random.below(256));
            put(", ");
            putNumber(m_random.below(256));
            // The digit after "0." is 1 to 9, so the alpha runs from 0.1 to 0.9 and is never fully
            // transparent or opaque.
            put(", 0.");
            putNumber(m_random.between(1, 9));
            put(')');
            return;
        case 5:
            put("hsl(");
            putNumber(m_random.below(360));
            put(' ');
            putNumber(m_random.below(101));
            put("% ");
            putNumber(m_random.below(101));
            // The number is appended without padding: 5 gives 0.5 and 50 gives 0.50, so alphas
            // come with one or two decimals.
            put("% / 0.");
            putNumber(m_random.between(1, 99));
            put(')');
            return;
        case 6:
            put(m_random.pick(NamedColors));
            return;
        case 7:
            put("color-mix(in srgb, var(--color-");
            put(m_random.pick(ColorNames));
            put(") ");
            putNumber(m_random.between(5, 95));
            put("%, white)");
            return;
        default:
            putVariableChain();
            return;
        }
    }

    // var() with fallbacks up to three levels deep; the innermost falls
    // back to a literal colour or to nothing.
    void putVariableChain()
    {
        // A depth of 3 can give "var(--card-text, var(--color-link, var(--color-accent,
        // #1a2b3c)))". The outer name is a component's own property, in the form that
        // writeDeclarationText() also declares; the inner ones are the palette names from the
        // preamble.
        const int depth = m_random.between(1, 3);
        for (int i = 0; i < depth; ++i) {
            put(i == 0 ? "var(--" : ", var(--");
            put(i == 0 ? m_random.pick(Components) : "color");
            put('-');
            put(m_random.pick(ColorNames));
        }
        if (m_random.percent(70)) {
            put(", ");
            putHex(6);
        }
        // Closes as many parentheses as the first loop opened; both must run over the same depth
        // for the value to stay balanced.
        for (int i = 0; i < depth; ++i)
            put(')');
    }

    // Twelve equally likely draws. Seven have a special form, and the remaining five, 7 to 11,
    // give a plain number with a unit.
    void putLength()
    {
        switch (m_random.below(12)) {
        case 0:
            put('0');
            return;
        case 1:
            put("calc(100% - ");
            putNumber(m_random.between(1, 64));
            put("px)");
            return;
        case 2:
            // "--space-unit" is declared by the preamble as 4px, the same value as the fallback
            // here.
            put("calc(var(--space-unit, 4px) * ");
            putNumber(m_random.between(1, 12));
            put(')');
            return;
        case 3:
            // The steps 1 to 8 are those the preamble declares. Widening this range without
            // widening the loop there would leave references that only their fallback resolves.
            put("var(--space-");
            putNumber(m_random.between(1, 8));
            put(", ");
            putNumber(m_random.between(1, 48));
            put("px)");
            return;
        case 4:
            put("clamp(1rem, ");
            putNumber(m_random.between(1, 5));
            put('.');
            putNumber(m_random.below(10));
            put("vw, 3rem)");
            return;
        case 5:
            // Writes fractions without the leading zero, such as ".5rem", so a reader of the text
            // must accept a number that starts with a dot.
            put('.');
            putNumber(m_random.between(1, 9));
            put(m_random.percent(50) ? "rem" : "em");
            return;
        default:
            putNumber(m_random.between(1, 64));
            put(m_random.pick(LengthUnits));
            return;
        }
    }

    // The level is that of the declaration; layers on lines of their own go one step deeper. The
    // caller has already written the property name and adds the semicolon.
    void putBoxShadow(int level)
    {
        const int layers = m_random.between(1, 4);
        // A single layer never breaks the line, and in that case the second draw is not made
        // either.
        const bool multiline = layers > 1 && m_random.percent(60);
        if (multiline)
            newLine();
        for (int i = 0; i < layers; ++i) {
            if (i > 0) {
                put(',');
                if (multiline)
                    newLine();
                else
                    put(' ');
            }
            if (multiline)
                indent(level + 1);
            if (m_random.percent(15))
                put("inset ");
            // Two offsets and a blur radius. Because putPixels() writes zero without a unit, "0
            // 4px 12px" and "0 0 0" both occur.
            putPixels(m_random.below(4));
            put(' ');
            putPixels(m_random.below(24));
            put(' ');
            putPixels(m_random.below(48));
            put(' ');
            // The optional fourth length is the spread. It is always negative here, from -1px to
            // -8px, which adds signed numbers to the mix.
            if (m_random.percent(40)) {
                put('-');
                putNumber(m_random.between(1, 8));
                put("px ");
            }
            putColor();
        }
    }

    void putGradient(int level)
    {
        const bool multiline = m_random.percent(35);
        if (m_random.percent(70)) {
            put("linear-gradient(");
            putNumber(m_random.below(360));
            // No space after the comma: the loop below starts each stop with either a space or a
            // line break.
            put("deg,");
        } else {
            put(m_random.percent(50) ? "radial-gradient(circle at top left," : "radial-gradient(ellipse,");
        }
        // At least two stops, since the positions divide by stops - 1.
        const int stops = m_random.between(2, 6);
        for (int i = 0; i < stops; ++i) {
            if (i > 0)
                put(',');
            if (multiline) {
                newLine();
                indent(level + 1);
            } else {
                put(' ');
            }
            putColor();
            put(' ');
            // Spreads the stops evenly from 0 to 100 with integer division: four stops land at 0,
            // 33, 66 and 100 percent.
            putNumber(i * 100 / (stops - 1));
            put('%');
        }
        put(')');
        if (m_random.percent(30))
            put(", url(\"../img/noise.png\") repeat");
    }

    void putBase64(int length)
    {
        for (int i = 0; i < length; ++i)
            put(Base64Alphabet[m_random.below(64)]);
        for (int i = 0; i < (3 - length % 3) % 3; ++i)
            put('=');
    }

    // Quoted and unquoted data URIs: semicolons, quotes and slashes inside.
    void putDataUri()
    {
        switch (m_random.below(3)) {
        case 0:
            put("url(\"data:image/svg+xml;charset=utf-8,%3csvg xmlns='http://www.w3.org/2000/svg' "
                "viewBox='0 0 16 16'%3e%3cpath fill='none' stroke='%23");
            // Pads to six hex digits, so 255 becomes "0000ff". The "%23" written before it is an
            // encoded "#", which would otherwise start the fragment of the URL. The temporary byte
            // array lives until the end of the statement, so the pointer stays valid during put().
            put(QByteArray::number(m_random.below(0x1000000), 16).rightJustified(6, '0').constData());
            put("' stroke-linecap='round' stroke-width='2' d='m2 5 6 6 6-6'/%3e%3c/svg%3e\")");
            return;
        case 1:
            put("url(data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAA");
            // Unquoted, so the value is one unbroken token of several dozen to several hundred
            // characters, with a semicolon and a comma inside that do not end anything.
            putBase64(m_random.between(40, 600));
            put(')');
            return;
        default:
            put("url('data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7')");
            return;
        }
    }

    void putTransition()
    {
        const int parts = m_random.between(1, 3);
        for (int i = 0; i < parts; ++i) {
            if (i > 0)
                put(", ");
            // The second draw is made only when the first fails: opacity comes up half the time,
            // transform and color a quarter each.
            put(m_random.percent(50) ? "opacity " : (m_random.percent(50) ? "transform " : "color "));
            putNumber(m_random.between(1, 6) * 50);
            put("ms ");
            put(m_random.pick(Easings));
            // Puts a comment inside a value, possibly before the comma of the next part, where a
            // reader must skip it without ending the declaration.
            if (m_random.percent(10))
                put(" /* matches the menu */");
        }
    }

    // Stays on one line and adds no space or line break around itself, so it fits between
    // selectors, after a declaration or on a line of its own.
    void putComment()
    {
        put("/* ");
        putUnicode(m_random.pick(CommentTexts));
        put(" */");
    }

    // ---- Declarations ------------------------------------------------------

    void writeDeclaration(int level)
    {
        if (m_random.percent(6)) {
            indent(level);
            putComment();
            put('\n');
        }
        indent(level);
        // Gets only the name and value. Indentation, semicolon and line end are added here, which
        // lets writeSingleLineBody() reuse the same text in its own layout.
        writeDeclarationText(level);
        if (m_random.percent(4))
            put(" !important");
        put(';');
        if (m_random.percent(6)) {
            put(' ');
            putComment();
        }
        put('\n');
    }

    // Twenty equally likely draws of five percent each; a kind with three case labels therefore
    // makes up fifteen percent. The level matters only to shadows and gradients, whose values may
    // span lines.
    void writeDeclarationText(int level)
    {
        switch (m_random.below(20)) {
        case 0:
        case 1:
        case 2:
            put(m_random.pick(ColorProperties));
            put(": ");
            putColor();
            return;
        case 3:
        case 4:
        case 5:
            put(m_random.pick(LengthProperties));
            put(": ");
            putLength();
            return;
        case 6: {
            put(m_random.pick(BoxProperties));
            put(": ");
            const int values = m_random.between(1, 4);
            for (int i = 0; i < values; ++i) {
                if (i > 0)
                    put(' ');
                putLength();
            }
            if (values == 1 && m_random.percent(15))
                put(" /* centred */ auto");
            return;
        }
        case 7:
        case 8:
        case 9:
            put(m_random.pick(KeywordDeclarations));
            return;
        case 10:
            put("border");
            // The empty string appends nothing and leaves the plain "border" shorthand.
            put(m_random.percent(50) ? "" : "-top");
            put(": ");
            putNumber(m_random.between(1, 3));
            put("px solid ");
            putColor();
            return;
        case 11:
            put("font-family: ");
            put(m_random.pick(FontStacks));
            return;
        case 12:
            put("transition: ");
            putTransition();
            return;
        case 13:
            put("box-shadow: ");
            putBoxShadow(level);
            return;
        case 14:
            put(m_random.percent(50) ? "background-image: " : "background: ");
            putGradient(level);
            return;
        case 15:
            put(m_random.percent(50) ? "background-image: " : "mask: ");
            putDataUri();
            if (m_random.percent(40))
                put(" no-repeat center / 1rem");
            return;
        case 16:
            put("content: ");
            // One of the strings holds an arrow outside Latin-1, so put() would garble it.
            putUnicode(m_random.pick(ContentStrings));
            return;
        case 17:
            put("--");
            put(m_random.pick(Components));
            // Returns with nothing after the colon but a space; the caller's semicolon then
            // completes an empty value.
            if (m_random.percent(5)) {
                put("-ring-inset: "); // an empty custom property ("--x: ;") is valid
                return;
            }
            if (m_random.percent(50)) {
                put("-padding-");
                put(m_random.percent(50) ? "x: " : "y: ");
                putLength();
            } else {
                put('-');
                put(m_random.pick(ColorNames));
                put(": ");
                putColor();
            }
            return;
        case 18:
            put("transform: translate(");
            putLength();
            put(", -50%) rotate(");
            putNumber(m_random.between(-45, 45));
            // The digit completes the number, giving scales from 1.00 to 1.09.
            put("deg) scale(1.0");
            putNumber(m_random.below(10));
            put(')');
            return;
        default:
            put("animation: ");
            put(m_random.percent(50) ? "fade-in " : "spin ");
            putNumber(m_random.between(1, 20) * 100);
            put("ms ");
            put(m_random.pick(Easings));
            put(m_random.percent(30) ? " infinite" : " both");
            return;
        }
    }

    // ---- Selectors ---------------------------------------------------------

    void putClassName()
    {
        put('.');
        // A utility entry is a complete name and may end in a pseudo-class, as in
        // "hover\:bg-blue-500:hover", so no suffix is added to it.
        if (m_random.percent(8)) {
            put(m_random.pick(Utilities));
            return;
        }
        put(m_random.pick(Components));
        // Of ten draws, three add an element (".card__title"), two a modifier (".btn--primary"),
        // one a number (".nav-3"), and four leave the bare component.
        const int kind = m_random.below(10);
        if (kind < 3) {
            put("__");
            put(m_random.pick(Elements));
        } else if (kind < 5) {
            put("--");
            put(m_random.pick(Modifiers));
        } else if (kind < 6) {
            put('-');
            putNumber(m_random.between(1, 12));
        }
    }

    // Twenty draws: two give a tag, three a tag with a class, one an id, two an attribute, one a
    // class with a state, and the other eleven a class alone. A tag is put first wherever it
    // occurs, since CSS allows a type selector only at the start of a compound.
    void putCompound()
    {
        switch (m_random.below(20)) {
        case 0:
        case 1:
            put(m_random.pick(Tags));
            break;
        case 2:
        case 3:
        case 4:
            put(m_random.pick(Tags));
            putClassName();
            break;
        case 5:
            put('#');
            put(m_random.pick(Ids));
            break;
        case 6:
        case 7:
            put(m_random.percent(50) ? m_random.pick(Tags) : "");
            put(m_random.pick(Attributes));
            break;
        case 8:
            putClassName();
            put('.');
            put(m_random.pick(States));
            break;
        default:
            putClassName();
            break;
        }
        // Comes last because a pseudo-element has to follow the other simple selectors of its
        // compound. It may add to a pseudo-class that a utility name already brought.
        if (m_random.percent(25))
            put(m_random.pick(Pseudos));
    }

    void putComplexSelector()
    {
        // A little under half of the selectors are a single compound; the rest chain two to four.
        const int compounds = m_random.percent(45) ? 1 : m_random.between(2, 4);
        for (int i = 0; i < compounds; ++i) {
            if (i > 0) {
                // Three of the seven entries are a plain space, which makes the descendant
                // combinator the most frequent. The child combinator occurs with and without
                // spaces around it.
                static const char *const combinators[] = {" ", " ", " ", " > ", " + ", " ~ ", ">"};
                put(m_random.pick(combinators));
            }
            putCompound();
        }
    }

    // A selector list: on one line, or one selector per line as formatters
    // write it; now and then with a comment between the selectors.
    void putSelector(int level)
    {
        const int parts = m_random.percent(75) ? 1 : m_random.between(2, 5);
        // Drawn once for the whole list, so one list does not mix the two layouts. It is drawn for
        // a single selector too, where it has no effect.
        const bool oneLine = m_random.percent(50);
        for (int i = 0; i < parts; ++i) {
            if (i > 0) {
                put(',');
                if (m_random.percent(3)) {
                    put(' ');
                    putComment();
                }
                if (oneLine) {
                    put(' ');
                } else {
                    // A plain line break is enough here, as the text ends in a comma or a comment
                    // and leaves no space to strip.
                    put('\n');
                    indent(level);
                }
            }
            putComplexSelector();
        }
    }

    // ---- Rules -------------------------------------------------------------

    enum class Nesting { Allowed, None };

    void writeLeadingComment(int level)
    {
        // Returns without writing anything most of the time. Otherwise the comment ends with a
        // line break, so callers can indent the next line the same way in both cases.
        if (!m_random.percent(15))
            return;
        indent(level);
        // A fifth of the fifteen percent, so about three rules in a hundred get the block form
        // over three lines.
        if (m_random.percent(20)) {
            put("/*\n");
            indent(level);
            put(" * ");
            putUnicode(m_random.pick(CommentTexts));
            put("\n");
            indent(level);
            put(" */\n");
            return;
        }
        putComment();
        put('\n');
    }

    void writeRule(int level, Nesting nesting)
    {
        writeLeadingComment(level);
        indent(level);
        putSelector(level);
        if (m_random.percent(10)) {
            // The short form never nests, whatever the nesting argument allows.
            writeSingleLineBody();
            return;
        }
        put(" {\n");
        // The condition groups as (allowed and drawn) ? 2 : 0. With Nesting::None the chance is
        // not drawn at all, so the two modes use the random sequence differently.
        writeBody(level + 1, nesting == Nesting::Allowed && m_random.percent(25) ? 2 : 0);
        indent(level);
        put("}\n");
    }

    // ".sr-only { position: absolute; width: 1px; }"
    void writeSingleLineBody()
    {
        put(" { ");
        const int count = m_random.between(1, 3);
        for (int i = 0; i < count; ++i) {
            // Shadows and gradients may still break their value over several lines, so a body
            // written here is not on one line in every case. Level 0 makes those lines start at
            // one indentation step.
            writeDeclarationText(0);
            put("; ");
        }
        put("}\n");
    }

    // Declarations, then maybe rules nested up to depth levels further, then
    // maybe a comment closing the body.
    void writeBody(int level, int depth)
    {
        // At least one declaration, so a body is never empty.
        const int declarations = m_random.between(1, 8);
        for (int i = 0; i < declarations; ++i)
            writeDeclaration(level);
        // The depth is what ends the recursion between this function and writeNestedRule(), which
        // passes on one less each time.
        if (depth > 0) {
            const int children = m_random.between(1, 3);
            for (int i = 0; i < children; ++i)
                writeNestedRule(level, depth);
        }
        if (m_random.percent(4)) {
            indent(level);
            putComment();
            put('\n');
        }
    }

    void writeNestedRule(int level, int depth)
    {
        static const char *const relative[] = {
            "&:hover",
            "&:focus-visible",
            "&.is-active",
            "&::before",
            "&[aria-disabled=\"true\"]",
            "& + &",
            "&:not(:last-child)",
            "&:is(:hover, :focus)",
            "& > li",
            ".dark &",
            "&:nth-child(odd)",
            "&:where(.compact, .dense)",
        };
        // The text before ends with a line break, so this one leaves an empty line between the
        // declarations and the nested rule.
        put('\n');
        writeLeadingComment(level);
        indent(level);
        // Six draws: one nested media query, one class, one child selector, and three from the
        // relative selectors above.
        switch (m_random.below(6)) {
        case 0:
            // The parent's own selector under a further condition.
            put("@media ");
            put(m_random.pick(NestedMediaConditions));
            put(" {\n");
            // Depth 0 keeps this block to declarations, which apply to the enclosing rule's
            // selector.
            writeBody(level + 1, 0);
            indent(level);
            put("}\n");
            return;
        case 1:
            putClassName();
            break;
        case 2:
            put("> ");
            putCompound();
            break;
        default:
            put(m_random.pick(relative));
            break;
        }
        put(" {\n");
        // Starting from a depth of 2, a rule gets up to three children with up to three children
        // each, so at most twelve nested rules in all.
        writeBody(level + 1, depth - 1);
        indent(level);
        put("}\n");
    }

    // ---- Top-level blocks --------------------------------------------------

    void writeTopLevelBlock()
    {
        // The limits below are cumulative, so each share is the difference to the limit before:
        // plain rules 45, media blocks 17, and so on down to 10 for the utility runs. Changing one
        // limit also changes the share of the next kind.
        const int kind = m_random.below(100);
        if (kind < 45)
            writeRule(0, Nesting::Allowed);
        else if (kind < 62)
            writeMediaRun();
        else if (kind < 67)
            writeSectionBanner();
        else if (kind < 72)
            writeGridRule();
        else if (kind < 77)
            writeThemeBlock();
        else if (kind < 82)
            writeKeyframes();
        else if (kind < 86)
            writeSupports();
        else if (kind < 88)
            writeFontFace();
        else if (kind < 90)
            writeOtherAtRule();
        else
            writeUtilityRun();
        // Most blocks are set apart by a blank line, some follow directly.
        if (m_random.percent(85))
            put('\n');
    }

    void writeMediaRun()
    {
        put("@media ");
        put(m_random.pick(MediaConditions));
        put(" {\n");
        const int rules = m_random.between(1, 6);
        for (int i = 0; i < rules; ++i) {
            // No empty line before the first rule, which follows the opening brace directly.
            if (i > 0 && m_random.percent(50))
                put('\n');
            // These rules may nest as well, so a media query can hold another one inside a rule.
            writeRule(1, Nesting::Allowed);
        }
        put("}\n");
    }

    void writeSectionBanner()
    {
        put("/* ==========================================================================\n   ");
        put(m_random.pick(Components));
        put(m_random.percent(50) ? " component\n" : "\n   Shared between the marketing pages and the app\n");
        put("   ========================================================================== */\n\n");
        // A rule always follows, so the banner heads something, as it would in a real sheet.
        writeRule(0, Nesting::Allowed);
    }

    void writeGridRule()
    {
        writeLeadingComment(0);
        put('.');
        put(m_random.pick(Components));
        put("-layout {\n  display: grid;\n  grid-template-columns: [full-start] minmax(1rem, 1fr) "
            "[content-start] minmax(0, ");
        putNumber(m_random.between(40, 80));
        put("rem) [content-end] minmax(1rem, 1fr) [full-end];\n");
        put("  grid-template-areas:\n");
        const int rows = m_random.between(2, 5);
        // Drawn once, outside the row loop: the rows of grid-template-areas must all have the same
        // number of columns.
        const int columns = m_random.between(2, 4);
        for (int row = 0; row < rows; ++row) {
            put("    \"");
            for (int column = 0; column < columns; ++column) {
                if (column > 0)
                    put(' ');
                put(m_random.pick(AreaNames));
            }
            // The rows are strings of one single value, so only the last one gets the semicolon.
            put(row + 1 < rows ? "\"\n" : "\";\n");
        }
        put("  gap: ");
        putLength();
        put(";\n}\n");
    }

    // Custom properties redefined for a theme, in terms of one another.
    void writeThemeBlock()
    {
        if (m_random.percent(50)) {
            put("[data-theme=\"dark\"]");
        } else {
            put(".theme-");
            put(m_random.pick(Modifiers));
        }
        put(" {\n");
        const int count = m_random.between(3, 10);
        // Names are drawn independently, so one block may set the same property twice; by the
        // rules of CSS the later value wins.
        for (int i = 0; i < count; ++i) {
            put("  --color-");
            put(m_random.pick(ColorNames));
            put(": ");
            // putColor() can itself choose a var() chain, so slightly more than half of the values
            // refer to other properties.
            if (m_random.percent(50))
                putVariableChain();
            else
                putColor();
            put(";\n");
        }
        put("}\n");
    }

    void writeKeyframes()
    {
        put(m_random.percent(20) ? "@-webkit-keyframes " : "@keyframes ");
        put(m_random.pick(Components));
        put("-enter-");
        putNumber(m_random.between(1, 40));
        put(" {\n");
        // At least two steps, so "from" and "to" are separate and the division by steps - 1 below
        // is defined.
        const int steps = m_random.between(2, 5);
        for (int i = 0; i < steps; ++i) {
            put("  ");
            if (i == 0)
                put("from");
            else if (i + 1 == steps)
                put("to");
            else {
                // With five steps the selectors are from, 25%, 50%, 75% and to.
                putNumber(i * 100 / (steps - 1));
                put('%');
            }
            put(" {\n    opacity: ");
            put(i + 1 == steps ? "1" : "0");
            put(";\n    transform: translateY(");
            // Moves in steps of four pixels down to nothing: five steps give 16, 12, 8, 4 and 0.
            // putNumber() is used here, so the last one is written "0px", unit included.
            putNumber((steps - 1 - i) * 4);
            put("px);\n  }\n");
        }
        put("}\n");
    }

    void writeSupports()
    {
        static const char *const conditions[] = {
            "(display: grid)",           "(position: sticky) or (position: -webkit-sticky)",
            "not (aspect-ratio: 1 / 1)", "(backdrop-filter: blur(4px))",
            "selector(:has(a))",
        };
        put("@supports ");
        put(m_random.pick(conditions));
        put(" {\n");
        const int rules = m_random.between(1, 3);
        // Rules in this block stay flat, as Nesting::None keeps writeRule() from adding children.
        for (int i = 0; i < rules; ++i)
            writeRule(1, Nesting::None);
        put("}\n");
    }

    void writeFontFace()
    {
        static const char *const families[] = {"Inter", "Source Serif", "JetBrains Mono", "Icons"};
        // Drawn once and kept, because the family name and the file name of the fallback source
        // have to agree. Some names contain a space, so both places are quoted.
        const char *family = m_random.pick(families);
        put("@font-face {\n  font-family: \"");
        put(family);
        put("\";\n  font-style: normal;\n  font-weight: ");
        putNumber(m_random.between(1, 9) * 100);
        put(";\n  font-display: swap;\n  src: url(\"data:font/woff2;base64,d09GMgABAAAA");
        // Adds 200 to 2000 characters without a line break, which gives the sheet some very long
        // lines.
        putBase64(m_random.between(200, 2000));
        put("\") format(\"woff2\"),\n    url(\"../fonts/");
        put(family);
        put(".woff\") format(\"woff\");\n  unicode-range: U+0000-00FF, U+0131, U+2000-206F;\n}\n");
    }

    void writeOtherAtRule()
    {
        // Three equally likely forms: a fixed page rule, or one flat rule wrapped in a container
        // or a layer.
        switch (m_random.below(3)) {
        case 0:
            put("@page :first {\n  margin: 1in;\n}\n");
            return;
        case 1:
            put("@container sidebar (min-width: 400px) {\n");
            writeRule(1, Nesting::None);
            put("}\n");
            return;
        default:
            put("@layer components {\n");
            writeRule(1, Nesting::None);
            put("}\n");
            return;
        }
    }

    // Utility classes as generators emit them: one short rule per line.
    void writeUtilityRun()
    {
        const int count = m_random.between(4, 16);
        for (int i = 0; i < count; ++i) {
            putClassName();
            put(" { ");
            // The closing brace follows without a semicolon, which CSS allows for the last
            // declaration of a block.
            put(m_random.pick(KeywordDeclarations));
            put(" }\n");
        }
    }

    void writePreamble()
    {
        // The order matters in CSS: @charset counts only at the very start, @import has to come
        // before style rules and @namespace, and @namespace before style rules. Nothing may be
        // written ahead of this line.
        put("@charset \"UTF-8\";\n");
        put("/*!\n * Site styles v4.");
        putNumber(m_random.below(10));
        put(".");
        putNumber(m_random.below(10));
        put("\n * Copyright 2019-2024 The Site Authors\n * Licensed under MIT\n */\n");
        put("@import url(\"normalize.css\");\n");
        put("@import 'theme/print.css' print;\n");
        // An import with each optional part: layer, supports condition and media query, in the
        // order the syntax demands.
        put("@import url(fonts.css) layer(base) supports(display: grid) screen and (min-width: 600px);\n");
        put("@namespace svg url(http://www.w3.org/2000/svg);\n");
        put("@layer reset, base, components, utilities;\n\n");

        put(":root {\n");
        put("  --space-unit: 4px;\n");
        // Step i is twice i units: with a unit of 4px, "--space-1" comes to 8px and "--space-8" to
        // 64px. putLength() refers to exactly these eight.
        for (int i = 1; i <= 8; ++i) {
            put("  --space-");
            putNumber(i);
            put(": calc(var(--space-unit) * ");
            putNumber(i * 2);
            put(");\n");
        }
        // Walks the whole table in order instead of drawing from it, so no colour name used
        // elsewhere is left undeclared.
        for (const char *name : ColorNames) {
            put("  --color-");
            put(name);
            put(": ");
            putHex(6);
            put(";");
            if (m_random.percent(20)) {
                put(' ');
                putComment();
            }
            put('\n');
        }
        put("  --font-sans: ");
        put(FontStacks[0]);
        put(";\n  --shadow-md:\n    0 1px 2px rgba(0, 0, 0, 0.06),\n    0 4px 12px rgba(0, 0, 0, 0.1);\n");
        put("  --focus-ring: 0 0 0 0.25rem var(--color-focus-ring, rgba(13, 110, 253, 0.25));\n");
        put("  --tw-ring-inset: ;\n}\n\n");
        // Written whatever the target size, so even the smallest text contains one font with
        // embedded data.
        writeFontFace();
        put('\n');
    }

    // Draws nothing, so its length is fixed; generate() relies on it being no longer than the 64
    // characters it keeps back. The source map comment comes last, where tools look for it.
    void writeFooter()
    {
        put("/* End of site styles */\n");
        put("/*# sourceMappingURL=site.css.map */\n");
    }

    // Shared by all the functions above; the order in which they call it is part of what decides
    // the text.
    Random m_random;
    // Appended to throughout; only newLine() also removes characters from its end.
    QString m_out;
};

} // namespace

// Uses a new Generator for each call, so calls do not influence one another and the same size and
// seed give the same text again.
QString generateStylesheet(qsizetype targetBytes, quint32 seed)
{
    return Generator(seed).generate(targetBytes);
}

// On failure returns at once with error set; files and bytes then describe what was written
// before, and those files stay on disk. A file already at a planned path is overwritten.
GeneratedFolder generateFolder(const QString &directory, int fileCount, qint64 totalBytes, quint32 seed)
{
    // Paths relative to the target folder. Three of the sixteen entries are empty and put the file
    // at the top, and "components" counts double.
    static const char *const Folders[] = {
        "",
        "",
        "",
        "base",
        "components",
        "components",
        "components/forms",
        "components/navigation",
        "layout",
        "pages",
        "pages/account",
        "pages/account/settings",
        "themes",
        "themes/dark",
        "vendor",
        "utilities",
    };
    static const char *const Stems[] = {
        "buttons", "cards",  "forms",  "grid",      "typography", "tables", "modal", "header",  "footer",
        "sidebar", "alerts", "badges", "utilities", "reset",      "print",  "theme", "landing", "checkout",
    };

    GeneratedFolder result;
    // With no files there is nothing to plan, and a negative count must not reach reserve(). The
    // folder itself is not created either.
    if (fileCount <= 0)
        return result;
    Random random(seed);

    // Integer weights keep the split exact on every platform: 1, 2, 4, 8 or
    // 16 times a factor in [100, 199], so about one file in five is a bundle
    // several times the mean size.
    struct Planned
    {
        // Relative to the directory, with "/" between the parts; this is the form that ends up in
        // the result.
        QString path;
        qint64 weight = 0;
        // Drawn during planning, so a file's text depends only on this seed and its size, not on
        // the files written before it.
        quint32 seed = 0;
    };
    QList<Planned> planned;
    planned.reserve(fileCount);
    qint64 weightSum = 0;
    for (int i = 0; i < fileCount; ++i) {
        Planned file;
        const QString folder = QString::fromLatin1(random.pick(Folders));
        // The index makes every name unique, so two files that draw the same folder and stem still
        // get different paths.
        const QString name =
            QString::fromLatin1(random.pick(Stems)) + u'-' + QString::number(i) + QStringLiteral(".css");
        file.path = folder.isEmpty() ? name : folder + u'/' + name;
        // A shift of 4 and a factor of 150 give 16 * 150 = 2400, while the smallest possible
        // weight is 100 and the largest 16 * 199 = 3184.
        file.weight = (qint64(1) << random.below(5)) * random.between(100, 199);
        file.seed = random.next();
        weightSum += file.weight;
        planned.append(std::move(file));
    }

    const QDir root(directory);
    // A second pass, because a file's share is known only once the weights of all files are added
    // up.
    for (const Planned &file : std::as_const(planned)) {
        const QString path = root.filePath(file.path);
        // For a file at the top, path() gives ".", so this creates the target folder itself when
        // it does not exist. A folder that is already there counts as success.
        if (!root.mkpath(QFileInfo(file.path).path())) {
            result.error = QStringLiteral("cannot create the folder of ") + path;
            return result;
        }
        // Multiplies before dividing to keep the precision: 1000000 bytes with a weight of 400 out
        // of 2000 give 200000. The share is rounded down. A very small share still yields a full
        // preamble and footer, so many files with a small total exceed totalBytes.
        const QByteArray bytes = generateStylesheet(totalBytes * file.weight / weightSum, file.seed).toUtf8();
        QFile out(path);
        // A write that takes fewer bytes than given counts as a failure too, not only one that
        // reports an error.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) {
            result.error = path + QStringLiteral(": ") + out.errorString();
            return result;
        }
        result.files.append(file.path);
        // Counts the encoded bytes handed to the file, not the planned share, so the sum can
        // differ from totalBytes.
        result.bytes += bytes.size();
    }
    // Orders the list by path instead of by index. Only a complete run gets here; after an error
    // the list stays in the order of writing.
    result.files.sort();
    return result;
}

} // namespace velorin::bench
