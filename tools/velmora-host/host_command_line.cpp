#include "tools/velmora-host/host_command_line.h"

#include "host/line_settings_check.h"

namespace velmora::host_app {

namespace {

constexpr const char* k_program_name = "velmora-host";

}  // namespace

HostCommandLine::HostCommandLine()
    : port_(
          QStringLiteral("port"),
          QStringLiteral("Open serial port NAME at start: a device (ttyUSB0, /dev/pts/5) or a serial line on "
                         "the network, tcp://HOST:PORT (raw) or rfc2217://HOST:PORT (Telnet COM-PORT option, "
                         "which sets the remote line's baud rate)."),
          QStringLiteral("NAME")),
      baud_(QStringLiteral("baud"), QStringLiteral("Baud rate N for the port (default: the last one used)."),
            QStringLiteral("N")),
      plugin_dir_(
          QStringLiteral("plugin-dir"),
          QStringLiteral("Look for plug-ins (lib*.so) in DIR before the built-in folders; repeatable."),
          QStringLiteral("DIR")),
      open_(QStringLiteral("open"),
            QStringLiteral("Flash image for the plug-in to start with; it shows it ready to parse."),
            QStringLiteral("IMAGE")),
      connect_(QStringLiteral("connect"),
               QStringLiteral("With --port and --open: parse IMAGE and go online at start, as Parse and "
                              "\"Connect with Panel\" do, ready for the box's reset.")),
      client_(
          QStringLiteral("client"),
          QStringLiteral("Client program FILE to send the box (default: velmora.bin beside velmora-host)."),
          QStringLiteral("FILE")),
      log_(QStringLiteral("log"),
           QStringLiteral("Log what the terminal receives to FILE from the start, appended, in the form last "
                          "chosen beside the terminal's \"Log...\" (text lines with a timestamp each, or the "
                          "raw bytes)."),
           QStringLiteral("FILE")),
      verbose_(QStringLiteral("verbose"),
               QStringLiteral("Also show the host's own start-up lines (each component that registers) in "
                              "the terminal; without it they go to the \"Text + time\" log only.")),
      help_({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit.")),
      version_({QStringLiteral("v"), QStringLiteral("version")},
               QStringLiteral("Show the version and exit.")) {
    parser_.setApplicationDescription(QStringLiteral(
        "Serial terminal for the set-top box, with a tab for each plug-in found in its plug-in "
        "folders: <program dir>/plugins and <program dir>/../lib/velmora/plugins."));
    parser_.addOptions(
        {port_, baud_, plugin_dir_, open_, connect_, client_, log_, verbose_, help_, version_});
}

bool HostCommandLine::parse(const QStringList& arguments) {
    options_ = HostOptions{};
    error_.clear();
    if (!parser_.parse(arguments)) {
        error_ = parser_.errorText();
        return false;
    }
    help_requested_ = parser_.isSet(help_);
    version_requested_ = parser_.isSet(version_);
    // An empty file name (an unset shell variable) would silently stand for none. Of an option given
    // twice the last counts, so a script's own value can follow a default it passes.
    for (const QCommandLineOption* option : {&open_, &client_, &log_}) {
        if (parser_.isSet(*option) && parser_.value(*option).isEmpty()) {
            error_ = QStringLiteral("--%1: an empty name names no file (is a shell variable empty?)")
                         .arg(option->names().constFirst());
            return false;
        }
    }
    options_.port = parser_.value(port_);
    options_.plugin_dirs = parser_.values(plugin_dir_);
    options_.open_image = parser_.value(open_);
    options_.connect = parser_.isSet(connect_);
    options_.client_file = parser_.value(client_);
    options_.log_file = parser_.value(log_);
    options_.verbose = parser_.isSet(verbose_);
    if (parser_.isSet(port_)) {
        if (const std::string why = port_name_error(options_.port.toStdString()); !why.empty()) {
            error_ = QStringLiteral("--port: %1").arg(QString::fromStdString(why));
            return false;
        }
    }
    if (options_.connect && (options_.port.isEmpty() || options_.open_image.isEmpty())) {
        // Online without an image would send the box an empty block; without a port, nothing hears it.
        error_ = QStringLiteral("--connect needs --port NAME and --open IMAGE.");
        return false;
    }
    if (parser_.isSet(baud_)) {
        const QString text = parser_.value(baud_);
        if (const std::string why = baud_rate_error(text.toStdString()); !why.empty()) {
            error_ = QStringLiteral("--baud: %1").arg(QString::fromStdString(why));
            return false;
        }
        options_.baud = text.toInt();
    }
    // After the options' own checks: `--port --port X` leaves X over, and the port says why.
    if (!parser_.positionalArguments().isEmpty()) {
        const std::string argument = parser_.positionalArguments().constFirst().toStdString();
        error_ = QStringLiteral("Unexpected argument %1.").arg(QString::fromStdString(shown_name(argument)));
        return false;
    }
    return true;
}

QString HostCommandLine::help_text() const {
    QString text = parser_.helpText();
    // Qt names the program from the running application's first argument, or "<executable_name>"
    // when none exists yet, as when --help is answered before any window system is touched.
    static const QString usage = QStringLiteral("Usage: ");
    if (text.startsWith(usage)) {
        const qsizetype name_end = text.indexOf(QStringLiteral(" [options]"), usage.size());
        if (name_end > 0) {
            text.replace(usage.size(), name_end - usage.size(), QString::fromLatin1(k_program_name));
        }
    }
    return text;
}

}  // namespace velmora::host_app
