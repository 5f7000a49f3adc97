#pragma once

#include "CSSRuleset.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace velorin::model {

// One stylesheet of the open folder. Held by std::shared_ptr.
//
// changed() is emitted once for every write of rulesets or
// hasUnsavedChanges, after the value is stored. url, originalContent and the
// comment lists are plain fields and announce nothing; changes inside a
// ruleset are announced by the ruleset only.
class CSSFile : public QObject
{
    Q_OBJECT

public:
    CSSFile(QUrl url, CSSRulesetList rulesets, QString originalContent);

    // Parses content, which the caller has read from url. The file starts
    // unchanged, whatever the writer would make of the text.
    static std::shared_ptr<CSSFile> load(const QUrl &url, const QString &content);

    QUuid id() const { return m_id; }

    const QUrl &url() const { return m_url; }
    void setUrl(QUrl url) { m_url = std::move(url); }
    // The file name with its extension.
    QString name() const;

    // Document order; a rule written nested inside another follows it.
    const CSSRulesetList &rulesets() const { return m_rulesets; }
    void setRulesets(CSSRulesetList rulesets);
    // Changes the list in place and announces once.
    template<typename Modify>
    void modifyRulesets(Modify &&modify)
    {
        modify(m_rulesets);
        Q_EMIT changed();
    }

    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }

    // The text last loaded from or saved to disk, exactly as read or written.
    const QString &originalContent() const { return m_originalContent; }

    const QStringList &headerComments() const { return m_headerComments; }
    void setHeaderComments(QStringList comments) { m_headerComments = std::move(comments); }
    const QStringList &trailerComments() const { return m_trailerComments; }
    void setTrailerComments(QStringList comments) { m_trailerComments = std::move(comments); }

    // The whole stylesheet as CSS text in Velorin's fixed layout: four-space
    // indents, LF line ends, a blank line between top-level blocks, nested
    // rules written inside their parent where that reads back the same, and
    // consecutive rules of one media condition grouped in one @media block.
    // Reading the text back gives the same rules, declarations and comments.
    QString generateCSS() const;

    // How the selector of a nested rule is written inside its parent's block
    // ("&:hover", ".title", "> p"); a part that has no nested form is
    // returned as it is.
    static QString nestedForm(QStringView childSelector, QStringView parent);

Q_SIGNALS:
    void changed();

private:
    const QUuid m_id;
    QUrl m_url;
    CSSRulesetList m_rulesets;
    bool m_hasUnsavedChanges = false;
    QString m_originalContent;
    QStringList m_headerComments;
    QStringList m_trailerComments;
};

using CSSFilePtr = std::shared_ptr<CSSFile>;

} // namespace velorin::model
