// "output": the host's output window as a component. Delivery 26 carries text (param1 bytes at
// param2, no terminator) for the terminal pane; delivery 27 marks a switch between offline and online.
//
// Callers may rely on: deliver may be called from any thread; the text is copied during the call and
// handed on through signals only, so the receiving pane (connected with a queued or automatic
// connection) touches its widgets on its own thread. The component starts active, so the serial
// bytes the connector broadcasts show in the terminal until a plug-in takes the line. The host's own
// lines (the registry's "component <x> registered") come through post_notice, apart from the
// deliveries, so that a raw log of the received bytes holds those bytes alone. They are start-up
// words a user has no use for in the pane: unless set_notices_shown(true) (velmora-host --verbose)
// they come as log_notice_arrived, for the text log alone, instead of notice_arrived.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <string>

#include "link/component.h"
#include "link/host_components.h"

namespace velmora {

class OutputComponent : public QObject, public component {
    Q_OBJECT

public:
    explicit OutputComponent(component_registry* registry, QObject* parent = nullptr);

    bool is_shareable() const override { return true; }
    std::string type_name() const override { return "output"; }
    std::uint32_t deliver(const component_msg& msg) override;
    // A line of the host's own; any thread.
    void post_notice(const std::string& text);
    // Whether the host's own lines show in the pane (notice_arrived) or go to the text log alone
    // (log_notice_arrived). Off at first; any thread.
    void set_notices_shown(bool shown) { notices_shown_.store(shown); }
    bool notices_shown() const { return notices_shown_.load(); }

signals:
    void text_arrived(const QByteArray& text);
    void notice_arrived(const QString& text);
    void log_notice_arrived(const QString& text);
    void link_switched();

private:
    std::atomic<bool> notices_shown_{false};
};

}  // namespace velmora
