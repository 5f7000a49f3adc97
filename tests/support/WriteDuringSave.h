#pragma once

#include "platform/TextFile.h"

#include <QAtomicInt>
#include <QString>

#include <functional>
#include <memory>

namespace velorin::test {

// Another program's write that lands while a save writes the same file:
// write runs once, on the writing thread, when the saved text is on disk
// and about to replace the file (see TextFile::setBeforeReplaceHook()).
// Installed for the object's lifetime; the test waits for the save to end
// before it goes.
class WriteDuringSave
{
public:
    explicit WriteDuringSave(std::function<void(const QString &path)> write)
        : m_landed(std::make_shared<QAtomicInt>(0))
    {
        platform::TextFile::setBeforeReplaceHook([landed = m_landed, write = std::move(write)](const QString &path) {
            if (landed->testAndSetOrdered(0, 1))
                write(path);
        });
    }
    ~WriteDuringSave() { platform::TextFile::setBeforeReplaceHook({}); }

    WriteDuringSave(const WriteDuringSave &) = delete;
    WriteDuringSave &operator=(const WriteDuringSave &) = delete;

    bool hasLanded() const { return m_landed->loadAcquire() != 0; }

private:
    std::shared_ptr<QAtomicInt> m_landed;
};

} // namespace velorin::test
