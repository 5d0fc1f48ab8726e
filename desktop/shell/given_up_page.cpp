#include "given_up_page.hpp"

#include <utility>

#include "window_theme.hpp"

namespace quorvel {
namespace {

constexpr const char* kHeading = "Quorvel's window stopped working";
constexpr const char* kText =
    "Its page crashed several times in a short time.\n"
    "Your tasks, the changes not yet sent to the server and the text you were typing are kept.";

constexpr const char* kActionsKey = "quorvel-given-up-actions";

// Keys reach the window first, wherever its focus is (the view it held had it).
gboolean on_key(GtkWidget* window, GdkEventKey* event, gpointer page) {
  auto* actions = static_cast<GivenUpActions*>(g_object_get_data(G_OBJECT(page), kActionsKey));
  const GdkModifierType modifiers = GdkModifierType(event->state & gtk_accelerator_get_default_mod_mask());
  if (modifiers == GDK_CONTROL_MASK && (event->keyval == GDK_KEY_q || event->keyval == GDK_KEY_Q)) {
    actions->quit();
    return TRUE;
  }
  if (modifiers == 0 && event->keyval == GDK_KEY_Escape) {
    gtk_window_close(GTK_WINDOW(window));
    return TRUE;
  }
  return FALSE;
}

void run_action(GtkButton*, gpointer data) { (*static_cast<std::function<void()>*>(data))(); }

GtkWidget* action_button(const char* label, std::function<void()>* action) {
  GtkWidget* button = gtk_button_new_with_mnemonic(label);
  g_signal_connect(button, "clicked", G_CALLBACK(run_action), action);
  return button;
}

// Once the page is in its window, the window's keys serve it while the page lives.
void on_placed(GtkWidget* page, GtkWidget*, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(page);
  if (!GTK_IS_WINDOW(window) || g_object_get_data(G_OBJECT(page), "quorvel-given-up-window") == window) return;
  g_object_set_data(G_OBJECT(page), "quorvel-given-up-window", window);
  g_signal_connect_object(window, "key-press-event", G_CALLBACK(on_key), page, GConnectFlags(0));
}

}  // namespace

GtkWidget* build_given_up_page(GivenUpActions given) {
  auto* actions = new GivenUpActions(std::move(given));
  GtkWidget* page = gtk_event_box_new();
  gtk_style_context_add_class(gtk_widget_get_style_context(page), WindowTheme::kGivenUpClass);
  g_object_set_data_full(
      G_OBJECT(page), kActionsKey, actions, +[](gpointer data) { delete static_cast<GivenUpActions*>(data); });
  g_signal_connect(page, "hierarchy-changed", G_CALLBACK(on_placed), nullptr);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
  gtk_widget_set_halign(column, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(column, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(column, 24);
  gtk_widget_set_margin_end(column, 24);

  GtkWidget* heading = gtk_label_new(nullptr);
  gchar* markup = g_markup_printf_escaped("<span size=\"large\" weight=\"bold\">%s</span>", kHeading);
  gtk_label_set_markup(GTK_LABEL(heading), markup);
  g_free(markup);
  GtkWidget* text = gtk_label_new(kText);
  gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
  gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);

  GtkWidget* buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_halign(buttons, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_top(buttons, 8);
  GtkWidget* restart = action_button("_Restart", &actions->restart);
  gtk_style_context_add_class(gtk_widget_get_style_context(restart), "suggested-action");
  GtkWidget* quit = action_button("_Quit", &actions->quit);
  gtk_container_add(GTK_CONTAINER(buttons), restart);
  gtk_container_add(GTK_CONTAINER(buttons), quit);

  gtk_container_add(GTK_CONTAINER(column), heading);
  gtk_container_add(GTK_CONTAINER(column), text);
  gtk_container_add(GTK_CONTAINER(column), buttons);
  gtk_container_add(GTK_CONTAINER(page), column);
  // Restart has the focus once the page is in its window.
  g_signal_connect(restart, "realize", G_CALLBACK(+[](GtkWidget* button, gpointer) { gtk_widget_grab_focus(button); }),
                   nullptr);
  return page;
}

}  // namespace quorvel
