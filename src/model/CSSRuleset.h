#pragma once

#include "CSSProperty.h"

#include <QObject>

#include <memory>

namespace velorin::model {

// One rule: a selector with its declarations, or one at-rule other than
// @media kept verbatim in rawBlock (then the selector is empty and there are
// no declarations). Held by std::shared_ptr; identity is the object and id.
//
// changed() is emitted once for every write of selector, properties,
// mediaQuery or nestedParent, after the value is stored, also when the new
// value equals the old one. The comment lists and rawBlock are plain fields
// and announce nothing. A change here is not announced by the file: whoever
// changes a ruleset calls CSSFile::markChanged() afterwards.
class CSSRuleset : public QObject
{
    Q_OBJECT

public:
    CSSRuleset(QString selector, QList<CSSProperty> properties);

    QUuid id() const { return m_id; }

    // For a rule written nested inside another: the full selector, "&"
    // already resolved.
    const QString &selector() const { return m_selector; }
    void setSelector(QString selector);

    // Source order.
    const QList<CSSProperty> &properties() const { return m_properties; }
    void setProperties(QList<CSSProperty> properties);
    // Changes the list in place (append, remove, reorder, edit one) and
    // announces once.
    template<typename Modify>
    void modifyProperties(Modify &&modify)
    {
        modify(m_properties);
        Q_EMIT changed();
    }

    // The condition of the @media block around the rule; absent at top level.
    const std::optional<QString> &mediaQuery() const { return m_mediaQuery; }
    void setMediaQuery(std::optional<QString> mediaQuery);

    // The full selector of the rule this one was written nested in.
    const std::optional<QString> &nestedParent() const { return m_nestedParent; }
    void setNestedParent(std::optional<QString> nestedParent);

    const QStringList &leadingComments() const { return m_leadingComments; }
    void setLeadingComments(QStringList comments) { m_leadingComments = std::move(comments); }

    // Comments after the last declaration of the body.
    const QStringList &footerComments() const { return m_footerComments; }
    void setFooterComments(QStringList comments) { m_footerComments = std::move(comments); }

    const std::optional<QString> &rawBlock() const { return m_rawBlock; }
    void setRawBlock(std::optional<QString> rawBlock) { m_rawBlock = std::move(rawBlock); }

Q_SIGNALS:
    void changed();

private:
    const QUuid m_id;
    QString m_selector;
    QList<CSSProperty> m_properties;
    std::optional<QString> m_mediaQuery;
    std::optional<QString> m_nestedParent;
    QStringList m_leadingComments;
    QStringList m_footerComments;
    std::optional<QString> m_rawBlock;
};

using CSSRulesetPtr = std::shared_ptr<CSSRuleset>;
using CSSRulesetList = QList<CSSRulesetPtr>;

} // namespace velorin::model
