#pragma once

#include "platform/Uuid.h"

#include <QString>
#include <QUuid>

namespace velorin::pickers {

// One layer of a box-shadow or text-shadow value. A value type: a copy keeps
// the id, and every layer made with the default or designated initialiser
// gets a new one (so two reads of one text give layers that are not equal).
// No range is enforced; negative offsets, blur and spread are held as given.
struct ShadowSpec
{
    // The four lengths that the editor's number fields change.
    enum class Field { X, Y, Blur, Spread };

    // The unit each length was written with, spelled as in the text ("px",
    // "EM", "%"). Empty stands for a length without a unit and for a new
    // layer's lengths; those are written in pixels.
    struct Units
    {
        QString offsetX;
        QString offsetY;
        QString blur;
        QString spread;

        friend bool operator==(const Units &, const Units &) = default;
    };

    QUuid id = platform::createUuid();
    bool inset = false;
    double offsetX = 0.0;
    double offsetY = 4.0;
    double blur = 8.0;
    double spread = 0.0;
    // CSS colour text, exactly as read, never validated here. Empty when the
    // value named no colour: nothing is written for it then, so the browser
    // keeps using the text colour.
    QString color = QStringLiteral("rgba(0, 0, 0, 0.25)");
    Units units{};

    double value(Field field) const;
    // Stores the number of one length; its unit stays.
    void setValue(Field field, double number);

    // The layer as CSS text: "inset" first when the property takes it, then
    // x, y and blur, the spread when the property takes it, then the colour.
    QString toCss(bool supportsSpread, bool supportsInset) const;

    // A copy under a new id.
    ShadowSpec duplicate() const;

    friend bool operator==(const ShadowSpec &, const ShadowSpec &) = default;
};

// A length as written back: a whole number as an integer, another with two
// decimals when those read back as the same number, else with as many as it
// takes, so a length the user did not edit keeps its value; then its unit,
// or "px" when it has none ("4px", "1.50em", "0.125rem", "-3px").
QString formatLength(double number, const QString &unit);

} // namespace velorin::pickers
