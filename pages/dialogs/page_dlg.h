// What every page dialog of the main view shares: it works on a form model that it is given (the
// view's PageSet holds it), moves the model's state to and from its controls, and shows the messages
// that a load, a store or a side-file button produces.
//
// Callers may rely on this:
// - load and store run the model's own load and store, with the controls pulled into the model before
//   and pushed back (load) or the failed check shown (store) after; they return the messages shown;
// - a caller that runs the model's load or store itself (PageSet) calls before_load, after_load,
//   before_store and after_store around it, which is exactly what load and store do;
// - every message is shown in a message box owned by the page (an empty caption is the application's);
// - a store or a side-file save leaves the controls showing each value it took as stored;
// - a failed check's message names, after the check's own text, the choice that hides its field when
//   one does ("The 'TV/AV' value is not valid! (shown when 'Scart Enable' is checked)"); then the
//   focus goes to the field with its text selected, or to that choice, while the page is shown.
//   Nothing is shown or hidden for it: the page stays as the user set it.
#pragma once

#include <optional>
#include <string_view>

#include "config/config_block.h"
#include "framework/dialog.h"
#include "pages/models/page_message.h"
#include "pages/models/page_model.h"
#include "pages/models/side_file.h"

namespace velmora {

class PageDialog : public Dialog {
public:
    PageMessages load(ConfigBlock block);
    std::optional<PageMessage> store(ConfigBlock& block);

    // Around a load of the model: nothing before unless the page keeps some of its controls over a
    // load; after, the model into the controls, then the messages.
    virtual void before_load() {}
    void after_load(const PageMessages& messages);
    // Around a store: the controls into the model before; a failed check shown after.
    void before_store();
    void after_store(const std::optional<PageMessage>& failed);

    // Shows each message in a box owned by the page, a failed check's with the choice that hides its
    // field; then the focus goes to the first failed check's field (focus_field).
    void show_messages(const PageMessages& messages);
    // The focus on a failed check's field (PageMessage::field) and its text selected, or on the
    // choice that hides it. Nothing while the page is not shown, or for a field it does not have.
    void focus_field(std::string_view field);

protected:
    // `model` must outlive the page.
    explicit PageDialog(PageModel& model) : page_model_(model) {}

    // Controls into the model, before the model reads them.
    virtual void pull_controls() = 0;
    // The model into the controls, after the model changed them.
    virtual void push_controls() = 0;

    // After the model's store took values: the controls show them as the model now holds them. A
    // page whose store takes nothing typed keeps this empty.
    virtual void push_taken_values() {}

    // Where a field that a failed check names sits on the page: its control (null when the page has
    // no such field) and, while another choice hides it, that choice's control and when it shows the
    // field, in the words the message adds ("'Scart Enable' is checked").
    struct FieldPlace {
        QWidget* control = nullptr;
        QWidget* hidden_by = nullptr;
        std::string_view shown_when;
    };
    virtual FieldPlace field_place(std::string_view field);

    // The page's side-file buttons: the file dialog, the model's load or save, the page refreshed and
    // the messages shown; a cancelled dialog does nothing.
    void load_side_file_button(SideFileKind kind);
    void save_side_file_button(SideFileKind kind);

private:
    PageModel& page_model_;
};

}  // namespace velmora
