#pragma once
// A window's controls checked from a table: caption, hint, enabled and visible state.
#include <gtest/gtest.h>

#include <QString>
#include <QVariant>
#include <QWidget>
#include <optional>
#include <span>

namespace sorvinex::test {

struct ControlCase {
    const char* name;             // the control's object name
    const char* caption;          // its "text", or else its "title"; nullptr: none checked
    const char* hint;             // tool tip and status tip; nullptr: it has none
    std::optional<bool> enabled;  // nothing: not checked
    std::optional<bool> visible = std::nullopt;  // nothing: not checked
};

// Each control of the table among the children of `form`. A missing control ends the
// check (wrap the call in ASSERT_NO_FATAL_FAILURE to end the test too).
inline void expectControls(const QWidget& form, std::span<const ControlCase> cases) {
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* w = form.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        if (c.caption) {
            const QVariant text = w->property("text");
            EXPECT_EQ(text.isValid() ? text.toString() : w->property("title").toString(),
                      QString::fromUtf8(c.caption));
        }
        const QString hint = c.hint ? QString::fromUtf8(c.hint) : QString();
        EXPECT_EQ(w->toolTip(), hint);
        EXPECT_EQ(w->statusTip(), hint);
        if (c.enabled) {
            EXPECT_EQ(w->isEnabled(), *c.enabled);
        }
        if (c.visible) {
            EXPECT_EQ(!w->isHidden(), *c.visible);
        }
    }
}

}  // namespace sorvinex::test
