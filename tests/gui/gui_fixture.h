// What the GUI tests share: a fresh home and configuration folder per test (so the profile is a
// real Profile.ini of its own), and helpers that answer modal dialogs and pop-up menus while the
// code under test waits in exec().
#pragma once

#include "app/core/profile.h"
#include "tests/support/corpus.h"
#include "tests/support/test_files.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

class QMenu;

// QString values in test failures as their text.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace gui_testing {

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The profile the program uses: <temp>/config/Corvane/Plattero/Profile.ini.
    app::Profile Profile() const;
    std::string Key(const std::string &section, const std::string &key, const std::string &missing = "<missing>") const;

    // A corpus file copied into the test's folder (under another name when given); the test begins
    // with PLATTERO_NEEDS_CORPUS().
    QString CorpusCopy(const std::string &name, const std::string &as = {}) const;
    // A small plain document of the test's own (testing_support::PlainPdf) in its folder.
    QString PlainFile(const std::string &name, int pages = 1) const;
    QString Path(const std::string &name) const;

    testing_support::TempDir temp_;
    std::filesystem::path home_;
    std::filesystem::path config_;
};

// Runs answer(dialog) as soon as a modal dialog is shown (the call that opens it is made after
// this one). Every later modal dialog is answered too, until the returned object is destroyed.
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(QWidget *)> answer);
    ~ModalAnswerer();
    int Answered() const { return *answered_; }

private:
    std::shared_ptr<bool> alive_;
    std::shared_ptr<int> answered_;
};

// The enabled state of each item of the next pop-up menu, which is then closed.
class MenuReader {
public:
    MenuReader();
    ~MenuReader();
    // Item text -> enabled; empty when no menu was shown.
    const std::map<QString, bool> &Items() const { return *items_; }

private:
    std::shared_ptr<bool> alive_;
    std::shared_ptr<std::map<QString, bool>> items_;
};

// Waits (handling events) until done() holds; false when it still does not after a long while.
bool WaitFor(const std::function<bool()> &done);

// Clicks the middle of a widget.
void Click(QWidget *widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace gui_testing
