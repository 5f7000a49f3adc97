#pragma once

#include <QObject>

namespace velorin::model {

// Announces the changes of one ruleset (see CSSRuleset::notifier()). Made
// only for a ruleset somebody observes, so the hundreds of thousands nobody
// watches carry no QObject.
//
// It lives on the thread that asked for it first (the main thread) and only
// sends signals: nothing posts events to it and it owns no timer, so it is
// destroyed with its ruleset on whatever thread lets the ruleset go, and a
// connection to it ends then as with any sender that goes away.
class CSSRulesetNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

} // namespace velorin::model
