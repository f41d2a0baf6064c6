// The main view leads the user to what is wrong and shows what is stored: a failed check of Generate,
// "Send Config to Panel" or a side file's save shows the field's page (the page tree follows) and puts
// the focus on the field with its text selected; a field that another choice hides stays hidden, the
// message names that choice after the check's own text, and the choice takes the focus. A value that is
// taken shows as it is stored.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "framework/message_box.h"
#include "tests/plugin/view_fixture.h"

namespace velmora::plugin_test {
namespace {

using page_test::ShownMessage;

constexpr std::size_t k_scart_enable_offset = 304;
constexpr std::size_t k_tv_av_offset = 308;

class FailedCheckViewTest : public ViewTest {
public:
    // The cases below set the view up from outside.
    using ViewTest::dir;
    using ViewTest::files;
    using ViewTest::messages;
    using ViewTest::view;

    void SetUp() override {
        ViewTest::SetUp();
        parent.activateWindow();
        ASSERT_TRUE(test::process_events_until([this] { return parent.isActiveWindow(); }));
        input = sample();
        parse(input);
        messages.shown.clear();
    }

    QLineEdit* fp_edit(int id) { return view->fp_page.control_as<QLineEdit>(id); }
    QLineEdit* hw_edit(int id) { return view->hw_page.control_as<QLineEdit>(id); }
    QLineEdit* key_edit(int id) { return view->key_map_page.control_as<QLineEdit>(id); }
    std::string current_tree_item() {
        const QTreeWidgetItem* item = tree()->currentItem();
        return item != nullptr ? item->text(0).toStdString() : std::string();
    }
    // The user turns to a page through the tree, as with the mouse.
    void go_to(const char* page) {
        tree()->setCurrentItem(tree()->findItems(QString::fromLatin1(page), Qt::MatchFixedString).front());
    }

protected:
    std::filesystem::path input;
};

// One check that fails, how the user got there, and where the window must lead.
struct FailedField {
    const char* what;
    std::function<void(FailedCheckViewTest&)> set_up;
    std::string message;  // as shown, the addition included
    const char* page;     // the tree item, and the page shown
    std::function<QWidget*(FailedCheckViewTest&)> focus;
    std::string selected;  // the focus's selected text, for an edit
    std::function<QWidget*(FailedCheckViewTest&)> still_hidden;
};

std::vector<FailedField> failed_fields() {
    using namespace front_panel_id;
    using namespace hw_info_id;
    auto none = [](FailedCheckViewTest&) -> QWidget* { return nullptr; };
    return {
        {"a .hw with Scart Enable off and TV/AV 200",
         [](FailedCheckViewTest& t) {
             ConfigBlock record = t.view->config;
             record.set_u32(k_scart_enable_offset, 0);
             record.bytes[k_tv_av_offset] = 200;
             write_bytes(t.dir / "off.hw", {record.bytes.begin(), record.bytes.end()});
             t.go_to(CVelmoraDlg::k_hw_info);
             t.files.answers.push_back((t.dir / "off.hw").string());
             t.view->hw_page.control_as<QAbstractButton>(hw_info_id::k_load_hw_button)->click();
             ASSERT_EQ(t.messages.shown.size(), 1u);
             ASSERT_EQ(t.messages.shown.front().text, "Load done!");
             t.messages.shown.clear();
             t.go_to(CVelmoraDlg::k_led_map);
         },
         "The 'TV/AV' value is not valid! (shown when 'Scart Enable' is checked)", CVelmoraDlg::k_hw_info,
         [](FailedCheckViewTest& t) -> QWidget* { return t.view->hw_page.control(k_scart_enable_check); }, "",
         [](FailedCheckViewTest& t) -> QWidget* { return t.hw_edit(k_tv_av_edit); }},
        {"a Scan_0 Pos typed wrong, then FP Type 1635",
         [](FailedCheckViewTest& t) {
             page_test::type_into(t.fp_edit(k_scan_0_pos_edit), "x");
             page_test::choose_item(t.view->fp_page.control_as<QComboBox>(k_fp_type_combo), 1);
             t.go_to(CVelmoraDlg::k_key_map);
         },
         "The 'scan_0 pos' value is not valid! (shown when 'FP Type' is '1642')", CVelmoraDlg::k_front_panel,
         [](FailedCheckViewTest& t) -> QWidget* { return t.view->fp_page.control(k_fp_type_combo); }, "",
         [](FailedCheckViewTest& t) -> QWidget* { return t.fp_edit(k_scan_0_pos_edit); }},
        {"a Colon Pos that does not fit",
         [](FailedCheckViewTest& t) {
             page_test::type_into(t.fp_edit(k_colon_pos_edit), "99");
             t.go_to(CVelmoraDlg::k_hw_info);
         },
         "The 'Colon Pos' value is not valid!", CVelmoraDlg::k_front_panel,
         [](FailedCheckViewTest& t) -> QWidget* { return t.fp_edit(k_colon_pos_edit); }, "99", none},
        {"a TV_MODE on the page the user is on",
         [](FailedCheckViewTest& t) {
             t.go_to(CVelmoraDlg::k_hw_info);
             page_test::type_into(t.hw_edit(k_tv_mode_edit), "5x");
         },
         "The 'TV_MODE' value is not valid!", CVelmoraDlg::k_hw_info,
         [](FailedCheckViewTest& t) -> QWidget* { return t.hw_edit(k_tv_mode_edit); }, "5x", none},
        {"an IR2 user code over ffff",
         [](FailedCheckViewTest& t) {
             page_test::type_into(t.key_edit(key_map_id::k_ir2_user_code_edit), "10000");
             t.go_to(CVelmoraDlg::k_front_panel);
         },
         "The 'IR2 UserCode' value is not valid!", CVelmoraDlg::k_key_map,
         [](FailedCheckViewTest& t) -> QWidget* { return t.key_edit(key_map_id::k_ir2_user_code_edit); },
         "10000", none},
    };
}

void PrintTo(const FailedField& field, std::ostream* out) {
    *out << field.what;
}

const char* shown_page_name(const char* tree_item) {
    const std::string item = tree_item;
    return item == CVelmoraDlg::k_front_panel ? "fp" : item == CVelmoraDlg::k_hw_info ? "hw" : "key map";
}

class FailedFieldTest : public FailedCheckViewTest,
                        public ::testing::WithParamInterface<std::tuple<FailedField, int>> {};

TEST_P(FailedFieldTest, LeadsToItsFieldAndNamesTheChoiceThatHidesIt) {
    const auto& [field, button] = GetParam();
    ASSERT_NO_FATAL_FAILURE(field.set_up(*this));
    const std::filesystem::path output = dir / "out.bin";
    browse_output(output.string());

    click(button);
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{field.message, application_caption()}}));
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(current_tree_item(), field.page);
    EXPECT_EQ(shown_pages(), shown_page_name(field.page));
    QWidget* focus = field.focus(*this);
    EXPECT_EQ(QApplication::focusWidget(), focus);
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        EXPECT_EQ(edit->selectedText().toStdString(), field.selected);
    }
    // The page stays as the user set it: a hidden field is not shown for the message.
    if (QWidget* hidden = field.still_hidden(*this)) {
        EXPECT_FALSE(hidden->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(GenerateAndSend, FailedFieldTest,
                         ::testing::Combine(::testing::ValuesIn(failed_fields()),
                                            ::testing::Values(k_generate_button, k_send_config_button)));

// Once taken, a value shows as it is stored, however leniently it was read: the screen never
// disagrees with the image. Key cells are taken by Enter, the other fields by Generate.
TEST_F(FailedCheckViewTest, ATakenValueShowsAsStored) {
    page_test::type_into(fp_edit(front_panel_id::k_colon_pos_edit), "7x");
    page_test::type_into(hw_edit(hw_info_id::k_tv_av_edit), " +5 ");
    page_test::type_into(key_edit(key_map_id::k_ir1_user_code_edit), " 0xFACE!");
    go_to(CVelmoraDlg::k_key_map);
    EditListCtrl& fp = view->key_map_page.list(KeyList::fp);
    auto* table = view->key_map_page.control_as<QTableWidget>(key_map_id::k_fp_key_list);
    for (const auto& [row, text, shown] : {std::tuple{0, "0x1f", "0"}, std::tuple{1, " 31junk", "31"}}) {
        test::double_click(table->viewport(), fp.cell_rect(row, 1).center());
        page_test::type_into(fp.editor(), text);
        test::press_key(fp.editor(), Qt::Key_Return);
        EXPECT_EQ(table->item(row, 1)->text().toStdString(), shown) << text;
    }
    browse_output((dir / "taken").string());
    click(k_generate_button);

    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{"Save Data Success!", "Success"}}));
    EXPECT_EQ(fp_edit(front_panel_id::k_colon_pos_edit)->text(), "7");
    EXPECT_EQ(hw_edit(hw_info_id::k_tv_av_edit)->text(), "5");
    EXPECT_EQ(key_edit(key_map_id::k_ir1_user_code_edit)->text(), "face");
    EXPECT_EQ(view->config.bytes[22] >> 2, 7);
    EXPECT_EQ(view->config.bytes[k_tv_av_offset], 5);
    EXPECT_EQ(view->config.u16(k_ir1_user_code_offset), 0xface);
    EXPECT_EQ(view->config.key_code(k_fp_key_table, 0), 0);
    EXPECT_EQ(view->config.key_code(k_fp_key_table, 1), 31);
}

// A side file's save takes the page's values the same way: a taken one shows as stored, a refused
// one gets the focus, or the choice that hides it does, and nothing is written.
TEST_F(FailedCheckViewTest, ASideFileSaveShowsWhatItTookAndLeadsToWhatItRefused) {
    go_to(CVelmoraDlg::k_front_panel);
    page_test::type_into(fp_edit(front_panel_id::k_colon_pos_edit), "9z");
    files.answers.push_back((dir / "panel.fp").string());
    view->fp_page.control_as<QAbstractButton>(front_panel_id::k_save_fp_button)->click();
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{"Finish to save file!", "Success"}}));
    EXPECT_EQ(fp_edit(front_panel_id::k_colon_pos_edit)->text(), "9");

    messages.shown.clear();
    page_test::type_into(fp_edit(front_panel_id::k_clock_pos_edit), "12abc");
    files.answers.push_back((dir / "refused.fp").string());
    view->fp_page.control_as<QAbstractButton>(front_panel_id::k_save_fp_button)->click();
    EXPECT_EQ(messages.shown,
              (std::vector<ShownMessage>{{"The 'fclock pos' value is not valid!", application_caption()}}));
    EXPECT_FALSE(std::filesystem::exists(dir / "refused.fp"));
    EXPECT_EQ(QApplication::focusWidget(), fp_edit(front_panel_id::k_clock_pos_edit));
    EXPECT_EQ(fp_edit(front_panel_id::k_clock_pos_edit)->selectedText(), "12abc");

    messages.shown.clear();
    go_to(CVelmoraDlg::k_hw_info);
    page_test::type_into(hw_edit(hw_info_id::k_tv_ratio_edit), "1e1");
    view->hw_page.control_as<QAbstractButton>(hw_info_id::k_scart_enable_check)->click();  // hides it
    files.answers.push_back((dir / "refused.hw").string());
    view->hw_page.control_as<QAbstractButton>(hw_info_id::k_save_hw_button)->click();
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{{"The 'TV Ratio' value is not valid! (shown when "
                                                          "'Scart Enable' is checked)",
                                                          application_caption()}}));
    EXPECT_FALSE(std::filesystem::exists(dir / "refused.hw"));
    EXPECT_EQ(QApplication::focusWidget(), view->hw_page.control(hw_info_id::k_scart_enable_check));
    EXPECT_FALSE(hw_edit(hw_info_id::k_tv_ratio_edit)->isVisible());
}

// Several pages may fail at once: each message is shown, in the pages' order, and the user is led to
// the first.
TEST_F(FailedCheckViewTest, OfSeveralFailedChecksTheFirstLeads) {
    page_test::type_into(fp_edit(front_panel_id::k_lock_lamp_pos_edit), "64");
    page_test::type_into(key_edit(key_map_id::k_ir1_user_code_edit), "zz");
    go_to(CVelmoraDlg::k_led_map);
    click(k_send_config_button);
    EXPECT_EQ(messages.shown, (std::vector<ShownMessage>{
                                  {"The 'lbd_0 pos' value is not valid!", application_caption()},
                                  {"The 'IR1 UserCode' value is not valid!", application_caption()},
                              }));
    EXPECT_EQ(current_tree_item(), CVelmoraDlg::k_front_panel);
    EXPECT_EQ(shown_pages(), "fp");
    EXPECT_EQ(QApplication::focusWidget(), fp_edit(front_panel_id::k_lock_lamp_pos_edit));
    EXPECT_EQ(fp_edit(front_panel_id::k_lock_lamp_pos_edit)->selectedText(), "64");
}

}  // namespace
}  // namespace velmora::plugin_test
