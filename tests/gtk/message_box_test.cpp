// The standard message boxes on Linux: the icon of their kind and the
// client's own button texts, whatever the process's locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gtk/gtk_test_env.h"

namespace brek {
namespace {

// What the box showed, and the button the "player" pressed.
struct Seen {
  std::string title;
  std::string iconName;
  bool iconInTheme = false;
  std::vector<std::pair<int, std::string>> placed;  // x, label
  std::vector<std::string> buttons;                 // from left to right
  std::string press;
  // Zero means that the button labelled press is clicked instead.
  guint key = 0;  // pressed instead of a click
  GdkModifierType mods{};
  // Tells an answer given by the key from a box that had to be closed because nothing took the
  // key.
  bool keyTaken = false;
  // Stays false if the box returned before the timer saw it; the timer is then still installed and
  // the caller has to remove it.
  bool found = false;
};

// Walks the widget tree by calling itself for each container. gtk_container_forall also visits
// internal children, which gtk_container_foreach would pass over.
void CollectImagesAndButtons(GtkWidget* widget, gpointer data) {
  auto* seen = static_cast<Seen*>(data);
  if (GTK_IS_IMAGE(widget)) {
    const gchar* name = nullptr;
    gtk_image_get_icon_name(GTK_IMAGE(widget), &name, nullptr);
    // An image without an icon name leaves an earlier find untouched.
    if (name) {
      seen->iconName = name;
      seen->iconInTheme = gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), name) != FALSE;
    }
  } else if (GTK_IS_BUTTON(widget) && gtk_widget_get_visible(widget)) {
    GtkAllocation at;
    gtk_widget_get_allocation(widget, &at);
    // Children are not visited in screen order, so the position is kept with the label for sorting
    // later.
    if (const gchar* label = gtk_button_get_label(GTK_BUTTON(widget))) seen->placed.emplace_back(at.x, label);
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), CollectImagesAndButtons, data);
}

// Holds a reference to the label, so it must not outlive the Seen it was made from.
struct Press {
  const std::string& label;
  GtkWidget* button = nullptr;
};

void FindButton(GtkWidget* widget, gpointer data) {
  auto* press = static_cast<Press*>(data);
  if (GTK_IS_BUTTON(widget)) {
    const gchar* label = gtk_button_get_label(GTK_BUTTON(widget));
    // The first button with exactly this label wins; later matches are ignored.
    if (label && press->label == label && !press->button) press->button = widget;
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), FindButton, data);
}

// Runs inside the box's own loop: finds the box, notes it, presses.
gboolean AnswerTheBox(gpointer data) {
  auto* seen = static_cast<Seen*>(data);
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* box = nullptr;
  for (GList* w = windows; w; w = w->next) {
    if (GTK_IS_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) box = GTK_WIDGET(w->data);
  }
  // Frees the list only; the windows in it belong to GTK.
  g_list_free(windows);
  // The box is not on the screen yet: the timer stays and looks again at its next tick.
  if (!box) return G_SOURCE_CONTINUE;
  seen->found = true;
  const gchar* title = gtk_window_get_title(GTK_WINDOW(box));
  seen->title = title ? title : "";
  CollectImagesAndButtons(box, seen);
  // Pairs sort by x first, so (90, 否) and (10, 是) come out as 是, 否, the order the player reads.
  std::sort(seen->placed.begin(), seen->placed.end());
  for (const auto& [x, label] : seen->placed) seen->buttons.push_back(label);
  Press press{seen->press};
  FindButton(box, &press);
  if (seen->key) {
    // Activates the box's accelerator directly, without sending a key event through the X server,
    // so keyboard focus plays no part.
    seen->keyTaken = gtk_accel_groups_activate(G_OBJECT(box), seen->key, seen->mods) != FALSE;
    // Closing the box ends its loop, so an unhandled key shows as a failed check and not as a test
    // that hangs.
    if (!seen->keyTaken) gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);
  } else if (press.button) {
    gtk_button_clicked(GTK_BUTTON(press.button));
  } else {
    // No such button: the box is closed, so that the test goes on.
    gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);
  }
  // Returning this destroys the source, so the caller must not remove it again once found is set.
  return G_SOURCE_REMOVE;
}

struct BoxCase {
  plat::MsgIcon icon;
  plat::MsgButtons buttons;
  const char* iconName;
  std::vector<std::string> labels;
  const char* press;
  plat::MsgResult result;
};

TEST(MessageBox, ShowsTheIconOfItsKindAndTheClientsButtonTexts) {
  test::GtkTestApp();
  const BoxCase cases[] = {
      {plat::MsgIcon::Warning, plat::MsgButtons::Ok, "dialog-warning", {"确定"}, "确定", plat::MsgResult::Ok},
      {plat::MsgIcon::Question,
       plat::MsgButtons::YesNo,
       "dialog-question",
       {"是", "否"},
       "是",
       plat::MsgResult::Yes},
      {plat::MsgIcon::Question,
       plat::MsgButtons::YesNo,
       "dialog-question",
       {"是", "否"},
       "否",
       plat::MsgResult::No},
      {plat::MsgIcon::Information,
       plat::MsgButtons::Ok,
       "dialog-information",
       {"确定"},
       "确定",
       plat::MsgResult::Ok},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.iconName + std::string(" ") + c.press);
    Seen seen;
    seen.press = c.press;
    // Installed before the box opens, because MessageBox does not return until the box is
    // answered.
    const guint source = g_timeout_add(50, AnswerTheBox, &seen);
    const plat::MsgResult result = test::GtkTestApp().MessageBox("未能连接到服务器，请检查网络连接是否正常！",
                                                                 c.buttons, c.icon, "提示");
    // The timer holds a pointer to this local Seen, so it must not stay installed after the loop
    // body ends.
    if (!seen.found) g_source_remove(source);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.title, "提示");
    EXPECT_EQ(seen.iconName, c.iconName);
    EXPECT_TRUE(seen.iconInTheme) << "the icon theme has the icon";
    // Compares texts, number and left to right order in one go.
    EXPECT_EQ(seen.buttons, c.labels);
    EXPECT_EQ(result, c.result);
  }
}

struct KeyCase {
  guint key;
  GdkModifierType mods;
  plat::MsgResult result;
};

TEST(MessageBox, YAndNAnswerTheQuestionWithOrWithoutAlt) {
  test::GtkTestApp();
  // MOD1 is Alt. Each key has to work bare and with Alt, and each case opens a box of its own.
  const KeyCase cases[] = {{GDK_KEY_y, GdkModifierType(0), plat::MsgResult::Yes},
                           {GDK_KEY_y, GDK_MOD1_MASK, plat::MsgResult::Yes},
                           {GDK_KEY_n, GdkModifierType(0), plat::MsgResult::No},
                           {GDK_KEY_n, GDK_MOD1_MASK, plat::MsgResult::No}};
  for (const KeyCase& c : cases) {
    // The key shows in the trace as its decimal key value, 121 for y and 110 for n.
    SCOPED_TRACE(std::to_string(c.key) + (c.mods ? " with Alt" : ""));
    Seen seen;
    seen.key = c.key;
    seen.mods = c.mods;
    const guint source = g_timeout_add(50, AnswerTheBox, &seen);
    const plat::MsgResult result =
        test::GtkTestApp().MessageBox("更新？", plat::MsgButtons::YesNo, plat::MsgIcon::Question, "提示");
    if (!seen.found) g_source_remove(source);
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.keyTaken) << "the key answers the box";
    EXPECT_EQ(result, c.result);
  }
}

}  // namespace
}  // namespace brek
