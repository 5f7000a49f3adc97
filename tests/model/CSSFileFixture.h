#pragma once

#include "EventLoop.h"
#include "FileContents.h"
#include "FrameworkStylesheets.h"
#include "ModelDump.h"
#include "ScratchMount.h"
#include "TemporarySettings.h"
#include "WriteDuringSave.h"

#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "model/CSSParser.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace velorin::model;
using velorin::platform::FileStamp;
namespace TextFile = velorin::platform::TextFile;
using velorin::test::dump;
using velorin::test::letOneTurnPass;
using velorin::test::readFile;
using velorin::test::ScratchMount;
using velorin::test::WriteDuringSave;
using velorin::test::writeFile;

namespace {

// The text the writer makes of text: loading it gives a file that is clean
// at its first markChanged().
inline QString writerLayout(const QString &text)
{
    return CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/nowhere/x.css")), text)->generateCSS();
}

inline std::shared_ptr<CSSFile> loadAt(const QString &path, const QString &text)
{
    return CSSFile::load(QUrl::fromLocalFile(path), text);
}

// Sets the value of the first declaration of the first rule.
inline void setFirstValue(CSSFile &file, const QString &value)
{
    file.rulesets().first()->modifyProperties(
        [&](QList<CSSProperty> &properties) { properties.first().value = value; });
}

// An edit as the views make it: change a ruleset, then tell the file.
inline void edit(CSSFile &file, const QString &value)
{
    setFirstValue(file, value);
    file.markChanged();
}

// text with every LF that follows no CR made CR LF, as a file written with
// CR LF line ends is saved.
inline QString withCrLf(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.count(u'\n'));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            result.append(u'\r');
        result.append(text[i]);
    }
    return result;
}

// Canonical equivalence, by the definition: the same decomposed text. Only
// the stretch between the common start and the common end is decomposed
// (large texts that differ in a few places would take seconds each under
// the sanitizers); each cut lies before an ASCII character, or at an end, in
// both texts: a starter that no mark before it moves across, so both sides
// of a cut decompose on their own.
inline bool sameUnicodeText(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    const auto isSafeCut = [](const QString &text, qsizetype at) {
        return at == text.size() || text[at].unicode() < 0x80;
    };
    qsizetype start = 0;
    while (start < a.size() && start < b.size() && a[start] == b[start])
        ++start;
    while (start > 0 && !(isSafeCut(a, start) && isSafeCut(b, start)))
        --start;
    qsizetype end = 0; // the common end's length
    while (end < a.size() - start && end < b.size() - start && a[a.size() - 1 - end] == b[b.size() - 1 - end])
        ++end;
    while (end > 0 && !(isSafeCut(a, a.size() - end) && isSafeCut(b, b.size() - end)))
        --end;
    const QString middleA = a.sliced(start, a.size() - start - end);
    const QString middleB = b.sliced(start, b.size() - start - end);
    return middleA.normalized(QString::NormalizationForm_D) == middleB.normalized(QString::NormalizationForm_D);
}

// A stylesheet of count rules of every kind the writer cuts into blocks and
// writes between them: plain rules, runs in @media blocks, nested rules,
// rules in at-rule blocks inside a rule, kept at-rules, comments around and
// inside rules, text outside ASCII (precomposed and decomposed).
inline QString randomEditsStylesheet(int count)
{
    QString text = QStringLiteral("/* header \u00e9 */\n@charset \"utf-8\";\n");
    for (int i = 0; i < count; ++i) {
        switch (i % 9) {
        case 0:
            text += QStringLiteral("/* before %1 */\n.r%1 { color: red; margin: %1px; }\n").arg(i);
            break;
        case 1:
            text += QStringLiteral("@media (min-width: 600px) { .m%1 { padding: 1px; } .n%1 { top: 0; } }\n").arg(i);
            break;
        case 2:
            text += QStringLiteral(".p%1 { color: blue; &:hover { color: green; } .c { left: 1px; } }\n").arg(i);
            break;
        case 3:
            text +=
                QStringLiteral(".u%1 { content: \"caf\u00e9 \u00fc\"; font-family: \"Caf\u0065\u0301\"; }\n").arg(i);
            break;
        case 4:
            text += QStringLiteral("@font-face { font-family: f%1; src: url(f%1.woff); }\n").arg(i);
            break;
        case 5:
            text += QStringLiteral(".q%1 { width: 1px; @supports (display: grid) { display: grid; } }\n").arg(i);
            break;
        case 6:
            text += QStringLiteral(".k%1 { /* inside */ color: black; /* after */ }\n").arg(i);
            break;
        case 7:
            text += QStringLiteral("@media print { .x%1 { color: gray; } }\n").arg(i);
            break;
        default:
            text += QStringLiteral(".e%1::before { content: \"\\201C\"; }\n").arg(i);
            break;
        }
    }
    return text + QStringLiteral("/* footer */\n");
}

} // namespace

class CSSFileFixture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

protected:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    velorin::test::TemporarySettings m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
};

inline void CSSFileFixture::initTestCase()
{
    ScratchMount::isolateMounts();
    QVERIFY(m_settings.isValid());
    QCOMPARE(AppPreferences::shared().autoSave(), false);
}

inline void CSSFileFixture::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    AppPreferences::shared().setAutoSave(false);
}

inline void CSSFileFixture::cleanup()
{
    AppPreferences::shared().setAutoSave(false);
    // Lets what a failed test left queued run while its files still exist.
    const bool turned = letOneTurnPass();
    m_dir.reset();
    QVERIFY(turned);
}
