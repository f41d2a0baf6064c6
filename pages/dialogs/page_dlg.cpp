#include "pages/dialogs/page_dlg.h"

#include <QLineEdit>
#include <QWidget>
#include <string>

#include "pages/dialogs/side_file_dlg.h"

namespace velmora {

PageMessages PageDialog::load(ConfigBlock block) {
    before_load();
    PageMessages messages = page_model_.load(block);
    after_load(messages);
    return messages;
}

std::optional<PageMessage> PageDialog::store(ConfigBlock& block) {
    before_store();
    auto failed = page_model_.store(block);
    after_store(failed);
    return failed;
}

void PageDialog::after_load(const PageMessages& messages) {
    push_controls();
    show_messages(messages);
}

void PageDialog::before_store() {
    pull_controls();
}

void PageDialog::after_store(const std::optional<PageMessage>& failed) {
    push_taken_values();
    if (failed) {
        show_messages({*failed});
    }
}

void PageDialog::load_side_file_button(SideFileKind kind) {
    pull_controls();
    if (auto messages = run_side_file_load(this, page_model_, kind)) {
        push_controls();
        show_messages(*messages);
    }
}

void PageDialog::save_side_file_button(SideFileKind kind) {
    pull_controls();
    if (auto messages = run_side_file_save(this, page_model_, kind)) {
        push_taken_values();
        show_messages(*messages);
    }
}

PageDialog::FieldPlace PageDialog::field_place(std::string_view) {
    return {};
}

void PageDialog::show_messages(const PageMessages& messages) {
    PageMessages shown = messages;
    const PageMessage* first_failed = nullptr;
    for (PageMessage& message : shown) {
        if (message.kind != MessageKind::check_failed || message.field.empty()) {
            continue;
        }
        first_failed = first_failed != nullptr ? first_failed : &message;
        // The check's own text first, word for word; the field the user cannot see is named after it.
        if (const FieldPlace place = field_place(message.field); place.hidden_by != nullptr) {
            message.text += " (shown when " + std::string(place.shown_when) + ")";
        }
    }
    show_page_messages(this, shown);
    if (first_failed != nullptr) {
        focus_field(first_failed->field);
    }
}

void PageDialog::focus_field(std::string_view field) {
    const FieldPlace place = field_place(field);
    // A hidden field cannot take the focus: the choice that would show it takes it.
    QWidget* target = place.hidden_by != nullptr ? place.hidden_by : place.control;
    if (target == nullptr || !target->isVisible()) {
        return;
    }
    target->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(target)) {
        edit->selectAll();  // the first key typed replaces the refused text
    }
}

}  // namespace velmora
