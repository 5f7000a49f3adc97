/*
 * Builds a workspace on a stylesheet given as text, puts a property controller on it, and turns
 * script lines into calls on that controller. The constructor makes the whole selection before the
 * controller exists, so the setup reaches it as a finished state and not as changes. `run` keeps
 * the id named by the last begin or target line in m_current, and the typing, key and picker lines
 * after it act on that id. `rules` and `shownNames` then give the model and the panel's list as
 * plain text to compare.
 */
#include "PanelFixture.h"

#include <QTest>
#include <QUrl>

namespace velorin::test {

using properties::DeclarationId;
using properties::PickerKind;

PanelFixture::PanelFixture(const QString &css, const QList<int> &selected, int focused)
    : file(model::CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/panel-test/site.css")), css))
{
    workspace.setSelectedFile(file);
    QSet<velorin::model::ItemId> ids;
    for (int position : selected)
        ids.insert(rule(position)->id());
    workspace.setSelectedRulesetIds(ids);
    // A negative position, such as -1, leaves no ruleset focused.
    workspace.setSelectedRuleset(focused >= 0 ? rule(focused) : nullptr);
    panel = std::make_unique<properties::PropertyEditorController>(&workspace, &undo);
}

PanelFixture::~PanelFixture()
{
    // The controller goes first, since it was given pointers to the workspace and the undo
    // manager. The actions are dropped here and not left to the members' destructors: `file` is
    // declared after `undo`, so it would be released before it.
    panel.reset();
    undo.removeAllActions(file.get());
}

model::CSSRulesetPtr PanelFixture::rule(int position) const
{
    return file->rulesets().at(position);
}

DeclarationId PanelFixture::id(QStringView ref) const
{
    // The shown ruleset has to belong to the file: indexOf gives -1 for one that does not, and
    // `rule` takes valid positions only.
    const int position = int(file->rulesets().indexOf(panel->ruleset()));
    return id(position, ref);
}

DeclarationId PanelFixture::id(int rulePosition, QStringView ref) const
{
    const qsizetype hash = ref.indexOf(u'#');
    const QStringView name = hash < 0 ? ref : ref.first(hash);
    // For "color#2" the name is "color" and wanted starts at 2: the first color lowers it to 1,
    // the second to 0 and is returned. Other names do not count, because && stops before the
    // decrement.
    int wanted = hash < 0 ? 1 : ref.sliced(hash + 1).toInt();
    for (const model::CSSProperty &property : rule(rulePosition)->properties()) {
        if (property.name == name && --wanted == 0)
            return property.id;
    }
    qFatal("no declaration %s", qPrintable(ref.toString()));
}

QString PanelFixture::rules() const
{
    QStringList parts;
    for (const model::CSSRulesetPtr &ruleset : file->rulesets()) {
        QStringList declarations;
        for (const model::CSSProperty &property : ruleset->properties())
            declarations.append(property.name + u':' + property.value);
        parts.append(ruleset->selector() + u'{' + declarations.join(u';') + u'}');
    }
    return parts.join(u' ');
}

QStringList PanelFixture::shownNames() const
{
    QStringList names;
    for (const model::CSSProperty &property : panel->displayProperties())
        names.append(property.name);
    return names;
}

void PanelFixture::run(const QStringList &script)
{
    for (const QString &line : script) {
        // Splits at the first space only, so "type margin: 0 auto" keeps "margin: 0 auto" as its
        // argument.
        const qsizetype space = line.indexOf(u' ');
        const QString command = space < 0 ? line : line.first(space);
        const QString argument = space < 0 ? QString() : line.sliced(space + 1);
        if (command == u"begin") {
            m_current = id(argument);
            panel->beginEdit(m_current);
        } else if (command == u"target") {
            m_current = id(argument);
        } else if (command == u"type") {
            // The first colon ends the name, so a value may hold colons of its own. "margin: 0
            // auto" gives "margin" and "0 auto". The colon is required, because first() does not
            // accept -1.
            const qsizetype colon = argument.indexOf(u':');
            QString value = argument.sliced(colon + 1);
            if (value.startsWith(u' '))
                value.remove(0, 1);
            panel->liveEdit(m_current, argument.first(colon), value);
        } else if (command == u"return") {
            // m_current stays as it is after return, tab and escape. A script that goes on in
            // another row has to name it with begin or target.
            panel->commitEdit(m_current);
        } else if (command == u"tab") {
            panel->commitAndMove(m_current, properties::PropertyEditorController::Move::Forward);
        } else if (command == u"escape") {
            panel->cancelEdit(m_current);
        } else if (command == u"elsewhere") {
            panel->commitCurrentEdit();
        } else if (command == u"pick") {
            panel->pickerLiveChange(m_current, argument, PickerKind::Color);
        } else if (command == u"pickend") {
            panel->commitPickerChange(m_current, argument, PickerKind::Color);
        } else if (command == u"flex") {
            panel->pickerLiveChange(m_current, argument, PickerKind::Flexbox);
        } else if (command == u"flexend") {
            panel->commitPickerChange(m_current, argument, PickerKind::Flexbox);
        } else if (command == u"delete") {
            panel->deleteProperty(id(argument));
        } else if (command == u"focus") {
            workspace.setSelectedRuleset(rule(argument.toInt()));
        } else if (command == u"select") {
            QSet<velorin::model::ItemId> ids;
            for (const QString &position : argument.split(u',', Qt::SkipEmptyParts))
                ids.insert(rule(position.toInt())->id());
            workspace.setSelectedRulesetIds(ids);
        } else if (command == u"file") {
            workspace.setSelectedFile(nullptr);
        } else if (command == u"turn") {
            // A failed check returns from `run` and skips the remaining lines, but the calling
            // test function goes on.
            QVERIFY(letOneTurnPass());
        } else if (command == u"undo") {
            undo.undo();
        } else if (command == u"redo") {
            undo.redo();
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown script line: ") + line));
        }
    }
}

} // namespace velorin::test
