#pragma once

#include "FileContents.h"

#include "tabs/CodeCursorBridge.h"
#include "code/CodeEditorView.h"
#include "code/CodeTextView.h"
#include "model/CSSFile.h"

#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace velorin::test {

// A stylesheet written to a temporary folder and shown on the code tab, with
// the focus in its text: for tests judged by the bytes on disk.
struct CodeTabOnDisk
{
    explicit CodeTabOnDisk(const QString &onDisk)
        : path(dir.filePath(QStringLiteral("site.css")))
    {
        if (!dir.isValid() || !writeFile(path, onDisk.toUtf8()))
            return;
        file = model::CSSFile::load(QUrl::fromLocalFile(path), onDisk);
        view = std::make_unique<code::CodeEditorView>();
        view->resize(600, 400);
        view->show();
        view->setInputs({file, nullptr, std::nullopt, std::nullopt, &bridge});
        view->textView()->setFocus();
    }

    QString disk() const { return QString::fromUtf8(readFile(path)); }

    QTemporaryDir dir;
    QString path;
    tabs::CodeCursorBridge bridge;
    std::shared_ptr<model::CSSFile> file; // null when the file could not be written
    std::unique_ptr<code::CodeEditorView> view;
};

} // namespace velorin::test
