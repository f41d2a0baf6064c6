// velmora-host's command line, parsed in-process and through the program.
#include <gtest/gtest.h>

#include <QProcess>

#include "tools/velmora-host/host_command_line.h"

namespace velmora::host_app {
namespace {

TEST(HostCommandLineTest, ParsesOptionsAndRefusesWrongOnes) {
    struct Case {
        QStringList arguments;
        bool ok;
        QString port;
        qint32 baud;
        QStringList plugin_dirs;
        QString open_image;
        QString error_part;
    };
    const std::vector<Case> cases = {
        {{}, true, {}, 0, {}, {}, {}},
        {{"--port", "/dev/pts/5", "--baud", "57600"}, true, "/dev/pts/5", 57600, {}, {}, {}},
        {{"--plugin-dir", "a", "--plugin-dir=b", "--open", "in.bin"}, true, {}, 0, {"a", "b"}, "in.bin", {}},
        {{"--baud", "fast"},
         false,
         {},
         0,
         {},
         {},
         "--baud: 'fast' is not a baud rate: a whole number from 300"},
        {{"--baud", "0"}, false, {}, 0, {}, {}, "--baud"},
        {{"--baud", "300"}, true, {}, 300, {}, {}, {}},
        {{"--port"}, false, {}, 0, {}, {}, "port"},
        {{"--bogus"}, false, {}, 0, {}, {}, "bogus"},
        {{"image.bin"}, false, {}, 0, {}, {}, "image.bin"},
        {{"--port", "p", "--open", "i.bin", "--connect"}, true, "p", 0, {}, "i.bin", {}},
        {{"--port", "p", "--connect"}, false, {}, 0, {}, {}, "--connect needs --port NAME and --open IMAGE"},
        {{"--open", "i.bin", "--connect"}, false, {}, 0, {}, {}, "--connect needs"},
        {{"--client", "c.bin"}, true, {}, 0, {}, {}, {}},
        {{"--log", "session.log"}, true, {}, 0, {}, {}, {}},
        {{"--log"}, false, {}, 0, {}, {}, "log"},
        {{"--verbose"}, true, {}, 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        HostCommandLine command_line;
        const bool ok = command_line.parse(QStringList{QStringLiteral("velmora-host")} + c.arguments);
        const std::string label = c.arguments.join(' ').toStdString();
        ASSERT_EQ(ok, c.ok) << label << ": " << command_line.error().toStdString();
        if (!ok) {
            EXPECT_TRUE(command_line.error().contains(c.error_part)) << command_line.error().toStdString();
            continue;
        }
        EXPECT_EQ(command_line.options().port, c.port) << label;
        EXPECT_EQ(command_line.options().baud, c.baud) << label;
        EXPECT_EQ(command_line.options().plugin_dirs, c.plugin_dirs) << label;
        EXPECT_EQ(command_line.options().open_image, c.open_image) << label;
        EXPECT_EQ(command_line.options().connect, c.arguments.contains(QStringLiteral("--connect"))) << label;
        EXPECT_EQ(command_line.options().log_file,
                  c.arguments.contains(QStringLiteral("--log")) ? QStringLiteral("session.log") : QString())
            << label;
        EXPECT_EQ(command_line.options().verbose, c.arguments.contains(QStringLiteral("--verbose"))) << label;
        EXPECT_FALSE(command_line.help_requested());
    }
}

// What the window would only have shown once it was open, or silently taken: every one is refused
// by the command line, in one line that names the option.
TEST(HostCommandLineTest, BadOptionsAreRefusedBeforeAnyWindow) {
    struct Case {
        QStringList arguments;
        QString error_start;
    };
    const QString long_host =
        QStringLiteral("tcp://") + QString(70000, QLatin1Char('h')) + QStringLiteral(":2001");
    const std::vector<Case> cases = {
        {{"--port", "tcp://127.0.0.1"}, "--port: 'tcp://127.0.0.1': no port number after the host"},
        {{"--port", "ftp://127.0.0.1:21"}, "--port: 'ftp://127.0.0.1:21': unknown kind of network port"},
        {{"--port", "/dev/pts/2\n"}, "--port: '/dev/pts/2\\n' holds a control character"},
        {{"--port", " ttyUSB0"}, "--port: ' ttyUSB0' begins or ends with a blank"},
        {{"--port", ""}, "--port: an empty name names no port"},
        {{"--port", "--baud", "9600"}, "--port: '--baud' is an option, not a port name"},
        {{"--port", "--port", "/dev/pts/5"}, "--port: '--port' is an option, not a port name"},
        {{"--port", long_host},
         "--port: a name of 70011 characters is longer than a network port name can be"},
        {{"--baud", "1"}, "--baud: '1' is not a baud rate: a whole number from 300 to 2147483647"},
        {{"--baud", "-9600"}, "--baud: '-9600' is not a baud rate"},
        {{"--open", ""}, "--open: an empty name names no file"},
        {{"--log", ""}, "--log: an empty name names no file"},
        {{"--client", ""}, "--client: an empty name names no file"},
    };
    for (const Case& c : cases) {
        HostCommandLine command_line;
        const std::string label = c.arguments.join(' ').left(80).toStdString();
        ASSERT_FALSE(command_line.parse(QStringList{QStringLiteral("velmora-host")} + c.arguments)) << label;
        const QString error = command_line.error();
        EXPECT_TRUE(error.startsWith(c.error_start)) << label << ": " << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1Char('\n'))) << error.toStdString();
        EXPECT_LT(error.size(), 300) << "a long name is cut: " << error.left(300).toStdString();
    }
}

TEST(HostCommandLineTest, HelpNamesTheProgram) {
    // In-process a QApplication exists, whose first argument is the test program's path.
    HostCommandLine command_line;
    ASSERT_TRUE(command_line.parse({QStringLiteral("/some/dir/renamed-binary"), QStringLiteral("--help")}));
    EXPECT_TRUE(command_line.help_requested());
    const QString text = command_line.help_text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Usage: velmora-host [options]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("--port <NAME>")));
}

TEST(HostProgramTest, HelpListsTheOptionsAndAWrongOptionFails) {
    QProcess help;
    // No display and no platform: the command line is answered before any window system is needed.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    help.setProcessEnvironment(environment);
    help.start(QStringLiteral(VELMORA_HOST_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished());
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = QString::fromLocal8Bit(help.readAllStandardOutput());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Usage: velmora-host [options]\n"))) << text.toStdString();
    for (const char* option : {"--port <NAME>", "--baud <N>", "--plugin-dir <DIR>", "--open <IMAGE>",
                               "--log <FILE>", "--verbose"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(option))) << option << " missing in\n"
                                                                << text.toStdString();
    }

    QProcess wrong;
    wrong.start(QStringLiteral(VELMORA_HOST_PROGRAM), {QStringLiteral("--bogus")});
    ASSERT_TRUE(wrong.waitForFinished());
    EXPECT_NE(wrong.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(wrong.readAllStandardError()).contains(QStringLiteral("bogus")));
}

// The program refuses a bad option before it opens a window: without a display it still ends with
// status 2 and the one line that says why (a window would have ended it otherwise, or opened).
TEST(HostProgramTest, BadOptionsEndWithUsageStatusBeforeAnyWindow) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    const QList<QStringList> cases = {
        {QStringLiteral("--port"), QStringLiteral("tcp://127.0.0.1")},
        {QStringLiteral("--port"), QStringLiteral("/dev/pts/2\n")},
        {QStringLiteral("--port"), QString()},
        {QStringLiteral("--baud"), QStringLiteral("0")},
        {QStringLiteral("--baud"), QStringLiteral("1")},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        QProcess run;
        run.setProcessEnvironment(environment);
        run.start(QStringLiteral(VELMORA_HOST_PROGRAM), arguments);
        ASSERT_TRUE(run.waitForFinished());
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 2);
        const QStringList lines = QString::fromLocal8Bit(run.readAllStandardError()).split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("velmora-host: ") + arguments[0] + QLatin1Char(':')))
            << lines[0].toStdString();
        EXPECT_EQ(lines[1], QStringLiteral("Try 'velmora-host --help'."));
        EXPECT_TRUE(lines[2].isEmpty());
    }
}

}  // namespace
}  // namespace velmora::host_app
