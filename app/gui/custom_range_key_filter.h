// The custom page range field edits like any text field (arrows, Home, End, selection with Shift,
// Ctrl+A, copy, cut, paste, undo), but only the characters a range is made of get into it: the
// digits, ',', '-' and the space. The key filter refuses the other characters as they are typed;
// the validator refuses pasted or dropped text that holds any of them.
#pragma once

#include <QObject>
#include <QRegularExpressionValidator>

class QKeyEvent;

namespace gui {

class CustomRangeKeyFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Keys that type no character, and shortcuts (Ctrl, Alt or Meta held), always pass.
    static bool Passes(const QKeyEvent &event);
    // A character a range expression may hold.
    static bool IsRangeCharacter(QChar c);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Accepts texts of range characters only.
class CustomRangeValidator : public QRegularExpressionValidator {
    Q_OBJECT
public:
    explicit CustomRangeValidator(QObject *parent = nullptr);
};

} // namespace gui
