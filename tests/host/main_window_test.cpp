// The host window on the screen: the first start with the real plug-in shows the whole form on a large
// enough screen and fits a small one; the geometry and the splitter come back from the settings.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "host/com_connector.h"
#include "host/host_registry.h"
#include "host/output_component.h"
#include "tools/velmora-host/main_window.h"

namespace velmora::host_app {
namespace {

const QString k_velmora_plugin_dir = QStringLiteral(VELMORA_PLUGIN_DIR);
const QString k_test_plugin_dir = QStringLiteral(VELMORA_TEST_PLUGIN_DIR);
constexpr int k_settle_rounds = 10;

void settle() {
    for (int i = 0; i < k_settle_rounds; ++i) {
        QApplication::processEvents();
    }
}

// Windows with the host's components, their settings in a folder of the test's own.
class MainWindowLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(settings_dir.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
        QCoreApplication::setApplicationName(QStringLiteral("velmora-host-test"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
    }

    std::unique_ptr<MainWindow> make_window(const QString& plugin_dir, const HostOptions& options = {}) {
        auto window = std::make_unique<MainWindow>(registry, connector, output, options);
        testing::internal::CaptureStderr();
        window->load_plugins({plugin_dir});
        testing::internal::GetCapturedStderr();
        return window;
    }

    static void expect_inside_screen(const MainWindow& window, const QRect& available,
                                     const std::string& name) {
        EXPECT_TRUE(available.contains(window.frameGeometry()))
            << name << ": the window " << window.frameGeometry().width() << "x"
            << window.frameGeometry().height() << " passes the screen";
    }

    QTemporaryDir settings_dir;
    HostRegistry registry;
    OutputComponent output{&registry};
    ComConnector connector{&registry};
};

// The terminal's rows in view that hold text, counted up from the newest line to the first row cut at
// the top or empty (the view's foot used to hold an empty row, and its top row was cut).
int terminal_lines(MainWindow& window) {
    auto* text = window.terminal().findChild<QPlainTextEdit*>();
    if (text == nullptr) {
        return 0;
    }
    int rows = 0;
    for (QTextBlock block = text->document()->lastBlock(); block.isValid(); block = block.previous()) {
        const QRect row = text->cursorRect(QTextCursor(block));
        if (row.top() < 0 || row.bottom() >= text->viewport()->height() || block.text().isEmpty()) {
            break;
        }
        ++rows;
    }
    return rows;
}

// The lowest line with text in the terminal's view.
QString last_terminal_line_in_view(MainWindow& window) {
    auto* text = window.terminal().findChild<QPlainTextEdit*>();
    if (text == nullptr) {
        return {};
    }
    QTextBlock block = text->cursorForPosition(QPoint(4, text->viewport()->height() - 2)).block();
    while (block.text().isEmpty() && block.previous().isValid()) {
        block = block.previous();
    }
    return block.text();
}

// The plug-in makes one view per process, so one window goes through every screen: each place()
// without remembered settings is a first start. The first is what velmora-host does, on the screen the
// window system has: the offscreen platform's own unless a configuration file gives others, so the
// tests' CMakeLists runs this test again on the screens a user has (1600x1000, also at scale factor 2,
// 1600x900 and 1366x768). The others are those screens' areas given to place().
TEST_F(MainWindowLayoutTest, FirstStartShowsTheWholeFormWhereItFitsAndFitsEveryScreen) {
    auto window = make_window(k_velmora_plugin_dir);
    ASSERT_EQ(window->plugin_tabs().count(), 1) << "the plug-in did not load";
    auto* area = qobject_cast<QScrollArea*>(window->plugin_tabs().widget(0));
    ASSERT_NE(area, nullptr);
    auto* generate = area->findChild<QAbstractButton*>(QStringLiteral("generate_button"));
    ASSERT_NE(generate, nullptr);
    // A lone plug-in needs no tab bar, whose height the terminal gets; the title names the plug-in.
    EXPECT_FALSE(window->plugin_tabs().tabBar()->isVisibleTo(window.get()));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Customization - velmora-host"));

    enum class Form { whole, scrolls, either };
    const auto check = [&](const std::string& name, const QRect& available, Form form) {
        window->show();
        settle();
        expect_inside_screen(*window, available, name);
        // Generate's place in the form (it shows after Parse) against the part of the form in view.
        const QRect button(generate->mapTo(area->viewport(), QPoint(0, 0)), generate->size());
        const bool in_view = area->viewport()->rect().contains(button);
        if (form != Form::either) {
            EXPECT_EQ(in_view, form == Form::whole) << name;
        }
        // At first start the form shows its input area alone, which fits every screen: no scroll bar
        // that would move nothing but empty space (there was one on both screens).
        EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << name;
        if (available.width() >= 1366) {
            // A screen wide enough leaves room for the vertical scroll bar beside the form.
            EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << name;
        }
        // Four lines, whether the form is whole or scrolls: the box's last answers and the instruction
        // the user must follow (there used to be room for two).
        EXPECT_GE(terminal_lines(*window), 4) << name << ": the terminal's lines";
        EXPECT_TRUE(window->splitter().isCollapsible(1)) << name;
        EXPECT_FALSE(window->splitter().isCollapsible(0)) << name;
    };

    // What a start prints before the window shows: more lines than the terminal has room for.
    for (int i = 0; i < 6; ++i) {
        window->terminal().append_notice(QStringLiteral("start %1").arg(i));
    }
    window->place_on_screens();
    ASSERT_NE(window->screen(), nullptr);
    const QRect own = window->screen()->availableGeometry();
    const Form expected = own.height() >= 900   ? Form::whole
                          : own.height() <= 800 ? Form::scrolls
                                                : Form::either;
    check("its own screen " + std::to_string(own.width()) + "x" + std::to_string(own.height()), own,
          expected);

    struct Case {
        std::string name;
        QRect available;
        Form form;
    };
    const std::vector<Case> cases = {
        {"1600x1000", QRect(0, 0, 1600, 1000), Form::whole},
        {"1600x900", QRect(0, 0, 1600, 900), Form::whole},
        {"1366x768", QRect(0, 0, 1366, 768), Form::scrolls},
        {"1600x1000 at scale factor 2", QRect(0, 0, 800, 500), Form::scrolls},
    };
    for (const Case& c : cases) {
        window->place(c.available);
        check(c.name, c.available, c.form);
    }

    // A message (a port opened, a port closed) takes no row: the form stays as it was and the terminal
    // keeps its four lines, on both screens (a status bar used to take a terminal line while it showed).
    const QString message = QStringLiteral("Cannot open serial port /dev/ttyUSB0: the device is not there");
    for (const Case& c : {cases[1], cases[2]}) {
        window->place(c.available);
        settle();
        window->port_bar().show_message(message, std::chrono::seconds(10));
        settle();
        EXPECT_EQ(window->port_bar().message(), message);
        check(c.name + " with a message", c.available, c.form);
        EXPECT_EQ(window->findChild<QStatusBar*>(), nullptr) << c.name;
    }

    // "Connect with Panel" while a message shows: the terminal shows the instruction the user must
    // follow below the lines that came while the window was made and placed (it used to stay on those).
    window->place(cases[1].available);
    settle();
    auto* connect = area->findChild<QAbstractButton*>(QStringLiteral("connect_button"));
    ASSERT_NE(connect, nullptr);
    connect->click();
    for (int i = 0;
         i < k_settle_rounds && !window->terminal().text().contains(QStringLiteral("Please reset")); ++i) {
        window->terminal().flush();
        settle();
    }
    EXPECT_EQ(last_terminal_line_in_view(*window), QStringLiteral("Please reset the STB!"));
    EXPECT_GE(terminal_lines(*window), 4);
}

// A message shows for its time and then goes; a newer one replaces it with its own time.
TEST_F(MainWindowLayoutTest, APortBarMessageGoesAfterItsTime) {
    constexpr std::chrono::milliseconds k_short{50};
    constexpr std::chrono::seconds k_long{60};
    constexpr std::chrono::seconds k_wait_limit{10};
    PortBar bar;
    bar.show_message(QStringLiteral("Opening /dev/ttyUSB0..."), k_long);
    bar.show_message(QStringLiteral("Port closed"), k_short);
    EXPECT_EQ(bar.message(), QStringLiteral("Port closed"));
    const auto deadline = std::chrono::steady_clock::now() + k_wait_limit;
    while (!bar.message().isEmpty() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    EXPECT_TRUE(bar.message().isEmpty()) << "the message stayed";
}

// Run by the tests' CMakeLists on two screens side by side (skipped on one).
TEST_F(MainWindowLayoutTest, WindowLeftOnTheSecondScreenComesBackThere) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2) {
        GTEST_SKIP() << "one screen";
    }
    const QRect second = screens[1]->availableGeometry();
    QRect left_at;
    {
        auto window = make_window(k_test_plugin_dir);
        window->place_on_screens();
        window->show();
        settle();
        window->setGeometry(QRect(second.topLeft() + QPoint(40, 30), QSize(700, 500)));
        settle();
        left_at = window->geometry();
    }
    auto window = make_window(k_test_plugin_dir);
    window->place_on_screens();
    window->show();
    settle();
    EXPECT_EQ(window->geometry(), left_at);
    expect_inside_screen(*window, second, "the second screen");
}

TEST_F(MainWindowLayoutTest, GeometryAndSplitterComeBackFromTheSettings) {
    const QRect screen(0, 0, 1600, 1000);
    QRect geometry;
    QList<int> sizes;
    {
        auto window = make_window(k_test_plugin_dir);
        window->place(screen);
        window->show();
        settle();
        window->setGeometry(QRect(200, 150, 900, 700));
        settle();
        const int panes = window->splitter().sizes()[0] + window->splitter().sizes()[1];
        window->splitter().setSizes({panes - 250, 250});
        settle();
        geometry = window->geometry();
        sizes = window->splitter().sizes();
    }
    EXPECT_TRUE(QSettings().contains(QStringLiteral("window/geometry")));
    EXPECT_TRUE(QSettings().contains(QStringLiteral("window/splitter")));

    auto window = make_window(k_test_plugin_dir);
    window->place(screen);
    window->show();
    settle();
    EXPECT_EQ(window->geometry(), geometry);
    EXPECT_EQ(window->splitter().sizes(), sizes);

    // Remembered on a larger screen, started on a smaller one: the window moves and shrinks into it.
    window.reset();
    const QRect small(0, 0, 800, 500);
    window = make_window(k_test_plugin_dir);
    window->place(small);
    window->show();
    settle();
    expect_inside_screen(*window, small, "remembered on 1600x1000, started at 800x500");
}

void send_key(QWidget* target, int key, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
}

// As a user picks an item: the list opened, the item made current, Return.
void choose_item(QComboBox* combo, int index) {
    combo->showPopup();
    combo->view()->setCurrentIndex(combo->model()->index(index, 0));
    send_key(combo->view(), Qt::Key_Return);
}

// As a user types over what the field holds.
void type_over(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    send_key(edit, Qt::Key_Delete);
    for (const QChar ch : text) {
        send_key(edit, 0, QString(ch));
    }
}

// The port bar's settings, apart from the layout tests that run on every screen.
class MainWindowSettingsTest : public MainWindowLayoutTest {
protected:
    static QComboBox* baud_box(MainWindow& window) {
        return window.port_bar().findChild<QComboBox*>(QStringLiteral("baud_rate"));
    }
    static qint32 remembered_baud() { return QSettings().value(QStringLiteral("port/baud")).toInt(); }
};

// A --baud is for one run: the bar shows it, but the next run starts with the rate last chosen in the
// bar (a one-off 9600 used to become every later run's default).
TEST_F(MainWindowSettingsTest, OnlyABaudRateChosenInTheBarIsRemembered) {
    HostOptions one_off;
    one_off.baud = 9600;
    {
        auto window = make_window(k_test_plugin_dir, one_off);
        EXPECT_EQ(window->port_bar().baud_rate(), 9600);
    }
    EXPECT_EQ(remembered_baud(), PortBar::k_default_baud);

    {
        auto window = make_window(k_test_plugin_dir);
        EXPECT_EQ(window->port_bar().baud_rate(), PortBar::k_default_baud);
        QComboBox* bauds = baud_box(*window);
        ASSERT_NE(bauds, nullptr);
        choose_item(bauds, bauds->findText(QStringLiteral("19200")));
        EXPECT_EQ(window->port_bar().baud_rate(), 19200);
    }
    EXPECT_EQ(remembered_baud(), 19200);

    {
        auto window = make_window(k_test_plugin_dir, one_off);
        EXPECT_EQ(window->port_bar().baud_rate(), 9600);
    }
    EXPECT_EQ(remembered_baud(), 19200);

    {
        // A rate typed into the bar over a one-off is the user's choice.
        auto window = make_window(k_test_plugin_dir, one_off);
        QComboBox* bauds = baud_box(*window);
        ASSERT_NE(bauds, nullptr);
        type_over(bauds->lineEdit(), QStringLiteral("38400"));
    }
    EXPECT_EQ(remembered_baud(), 38400);
    auto window = make_window(k_test_plugin_dir);
    EXPECT_EQ(window->port_bar().baud_rate(), 38400);
}

// The window's terminal log: its form is remembered as the port is, --log starts it before any port
// opens, and a log file that cannot be opened is reported without stopping the window.
class MainWindowLogTest : public MainWindowLayoutTest {};

TEST_F(MainWindowLogTest, TheLogFormIsRememberedAndTheCommandLineStartsTheLog) {
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    const QString path = logs.filePath(QStringLiteral("start.log"));
    {
        HostOptions options;
        options.log_file = path;
        MainWindow window(registry, connector, output, options);
        EXPECT_TRUE(window.terminal().log().active());
        EXPECT_EQ(window.terminal().log().path(), path.toStdString());
        EXPECT_EQ(window.terminal().log_toggle().form(), TerminalLog::Form::text);
        window.terminal().log_toggle().stop();
        window.terminal().log_toggle().set_form(TerminalLog::Form::raw);
    }
    EXPECT_TRUE(QFileInfo::exists(path));
    {
        MainWindow window(registry, connector, output, HostOptions{});
        EXPECT_EQ(window.terminal().log_toggle().form(), TerminalLog::Form::raw);
        EXPECT_FALSE(window.terminal().log().active());
    }
    HostOptions refused;
    refused.log_file = logs.path();
    testing::internal::CaptureStderr();
    MainWindow window(registry, connector, output, refused);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Cannot log to " + logs.path().toStdString() + ": Is a directory"), std::string::npos)
        << said;
    EXPECT_FALSE(window.terminal().log().active());
}

TEST_F(MainWindowLayoutTest, NothingIsRememberedOfAWindowNeverPlaced) {
    make_window(k_test_plugin_dir).reset();
    EXPECT_FALSE(QSettings().contains(QStringLiteral("window/geometry")));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("window/splitter")));
}

}  // namespace
}  // namespace velmora::host_app
