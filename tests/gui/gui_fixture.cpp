#include "tests/gui/gui_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <vector>

namespace gui_testing {

namespace {

// Looks for a modal dialog or a pop-up menu every few milliseconds while the test waits in exec().
// The next look is planned before this one acts, so that a dialog opened by the action (a message
// box over an editor) is found from inside its own event loop. A step ends the watch by clearing
// alive.
void Poll(std::shared_ptr<bool> alive, std::function<void()> step)
{
    QTimer::singleShot(10, qApp, [alive, step] {
        if (!*alive)
            return;
        Poll(alive, step);
        step();
    });
}

} // namespace

void GuiTest::SetUp()
{
    home_ = temp_.path() / "home";
    config_ = temp_.path() / "config";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(config_);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
}

void GuiTest::TearDown()
{
    // Nothing may be left open for the next test.
    for (QWidget *widget : QApplication::topLevelWidgets())
        widget->close();
}

app::Profile GuiTest::Profile() const { return app::Profile(app::Profile::DefaultLocation(), home_); }

std::string GuiTest::Key(const std::string &section, const std::string &key, const std::string &missing) const
{
    return Profile().Ini().ReadString(section, key, missing);
}

QString GuiTest::CorpusCopy(const std::string &name, const std::string &as) const
{
    const std::filesystem::path target = temp_.path() / (as.empty() ? name : as);
    std::filesystem::copy_file(testing_support::CorpusDir() / name, target,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    return QFile::decodeName(target.c_str());
}

QString GuiTest::PlainFile(const std::string &name, int pages) const
{
    return QFile::decodeName(testing_support::WritePlainPdf(temp_.path(), name, pages).c_str());
}

QString GuiTest::Path(const std::string &name) const { return QFile::decodeName((temp_.path() / name).c_str()); }

ModalAnswerer::ModalAnswerer(std::function<void(QWidget *)> answer)
    : alive_(std::make_shared<bool>(true)), answered_(std::make_shared<int>(0))
{
    // Each dialog is answered once, also when it is active again after a dialog over it closed.
    auto seen = std::make_shared<std::vector<QPointer<QWidget>>>();
    Poll(alive_, [answer, answered = answered_, seen] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        for (const QPointer<QWidget> &widget : *seen) {
            if (widget == modal)
                return;
        }
        seen->push_back(modal);
        ++*answered;
        answer(modal);
    });
}

ModalAnswerer::~ModalAnswerer() { *alive_ = false; }

MenuReader::MenuReader()
    : alive_(std::make_shared<bool>(true)), items_(std::make_shared<std::map<QString, bool>>())
{
    Poll(alive_, [alive = alive_, items = items_] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        *alive = false;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator())
                (*items)[action->text()] = action->isEnabled();
        }
        menu->close();
    });
}

MenuReader::~MenuReader() { *alive_ = false; }

bool WaitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 120000); }

void Click(QWidget *widget, Qt::KeyboardModifiers modifiers)
{
    QTest::mouseClick(widget, Qt::LeftButton, modifiers, widget->rect().center());
}

} // namespace gui_testing
