// Every Linux window carries the icon file's whole set of sizes, each image
// as drawn: the window manager reads them from _NET_WM_ICON.
#include "backend/gtk/icon_set.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "backend/gtk/gtk_form.h"
#include "fakes/test_files.h"
#include "gtk/gtk_test_env.h"

namespace brek {
namespace {

// In ascending order, which matters: the window's sizes are sorted before they are compared, but
// the decoder's are not, so DecodeIconSet has to return them in this order itself.
const std::vector<int> kSizes = {16, 32, 48, 256};

// The square sizes a realized window offers the window manager.
std::vector<int> WindowManagerIconSizes(plat::Form& form) {
  GdkWindow* window = gtk_widget_get_window(reinterpret_cast<GtkWidget*>(form.Handle()));
  std::vector<int> sizes;
  // An unrealized form, like a window without the property, yields an empty list, which never
  // equals kSizes.
  if (!window) return sizes;
  GdkAtom type;
  gint format = 0, length = 0;
  guchar* data = nullptr;
  if (!gdk_property_get(window, gdk_atom_intern("_NET_WM_ICON", FALSE), gdk_atom_intern("CARDINAL", FALSE), 0,
                        G_MAXLONG, FALSE, &type, &format, &length, &data))
    return sizes;
  // Format 32 arrives as longs: width, height, then width × height pixels.
  const auto* v = reinterpret_cast<const long*>(data);
  // GDK gives the length in bytes, and a long is wider than 32 bits on 64-bit systems, so the
  // division is by sizeof(long), not by 4.
  const std::size_t n = static_cast<std::size_t>(length) / sizeof(long);
  // Each image takes 2 + w × h entries: after a 16 × 16 one at 0 the next header is at 258. The
  // bound keeps both header reads inside the data.
  for (std::size_t i = 0; i + 2 <= n;) {
    const long w = v[i], h = v[i + 1];
    if (w <= 0 || h <= 0) break;
    if (w == h) sizes.push_back(static_cast<int>(w));
    i += 2 + static_cast<std::size_t>(w * h);
  }
  g_free(data);
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

std::unique_ptr<plat::Form> ShownForm() {
  plat::FormOptions options;
  options.clientSize = {120, 80};
  auto form = test::GtkTestApp().CreateForm(options, nullptr);
  form->Show();
  // EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a function
  // that returns one.
  EXPECT_TRUE(test::PumpUntilWindowManagerCaughtUp(reinterpret_cast<GtkWidget*>(form->Handle())));
  return form;
}

TEST(IconSet, TheProgramsIconDecodesToEverySizeAsDrawn) {
  auto ico = test::GtkTestApp().FindResource("ICON", 101);
  ASSERT_TRUE(ico);
  auto icons = gtk::DecodeIconSet(*ico);
  std::vector<int> sizes;
  for (const auto& i : icons) {
    EXPECT_EQ(gdk_pixbuf_get_width(i.Get()), gdk_pixbuf_get_height(i.Get()));
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(i.Get())) << "the 32-bit image of each size";
    sizes.push_back(gdk_pixbuf_get_width(i.Get()));
  }
  EXPECT_EQ(sizes, kSizes);
  // Not icon files: nothing, and no crash.
  const std::string junk[] = {"", "MZ", std::string("\0\0\1\0\xFF\xFF", 6), std::string("\0\0\1\0\1\0", 6)};
  // Some of these strings contain zero bytes, so the span takes the string's own size; a C string
  // would end at the first zero.
  for (const auto& j : junk)
    EXPECT_TRUE(gtk::DecodeIconSet(std::as_bytes(std::span(j.data(), j.size()))).empty());
}

TEST(IconSet, AWindowWithTheIconFileCarriesItsWholeSet) {
  auto ico = test::GtkTestApp().FindResource("ICON", 101);
  ASSERT_TRUE(ico);
  const auto path = std::filesystem::temp_directory_path() / "brek-icon-set-test.ico";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(ico->data()), static_cast<std::streamsize>(ico->size()));
  }
  auto form = ShownForm();
  // Only 16 and 32 are asked for, yet the window must offer 48 and 256 as well.
  form->SetIconFromFile(path.string(), 16, false);
  form->SetIconFromFile(path.string(), 32, true);
  EXPECT_TRUE(test::PumpUntil([&] { return WindowManagerIconSizes(*form) == kSizes; }, 3000));
  EXPECT_EQ(WindowManagerIconSizes(*form), kSizes);
  std::filesystem::remove(path);
}

TEST(IconSet, EveryOtherWindowCarriesTheProgramsWholeIcon) {
  auto form = ShownForm();
  EXPECT_EQ(WindowManagerIconSizes(*form), kSizes);
}

// Whatever is found at the icon file's name, the window goes on with the
// program's own icon: a damaged file is a missing one, and nothing waits.
TEST(IconSet, ADamagedIconFileIsAMissingIconNeverAWait) {
  auto ico = test::GtkTestApp().FindResource("ICON", 101);
  ASSERT_TRUE(ico);
  const std::string whole(reinterpret_cast<const char*>(ico->data()), ico->size());
  test::TempDir dir;
  dir.Write("real.ico", whole);
  struct Damaged {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  // The link points to a sound icon file and must still load nothing: being a link is enough to be
  // refused.
  const Damaged cases[] = {
      {"truncated",
       [&](const std::string& at) { std::ofstream(at, std::ios::binary) << whole.substr(0, 40); }},
      {"garbage",
       [](const std::string& at) { std::ofstream(at, std::ios::binary) << std::string(4096, '\x5A'); }},
      {"a folder", [](const std::string& at) { std::filesystem::create_directory(at); }},
      {"a FIFO", [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
      {"a link", [&](const std::string& at) { std::filesystem::create_symlink(dir.File("real.ico"), at); }},
  };
  // One form goes through all the cases, so each must leave the icon whole for the next.
  auto form = ShownForm();
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string at = dir.File(std::string("brek2-") + c.name + ".ico");
    c.make(at);
    // Read on a thread of its own, so that a reader blocked on the FIFO can be timed out instead
    // of stopping the test.
    auto loaded = std::async(std::launch::async, [&] { return gtk::LoadIconSetFile(at).size(); });
    if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Frees the reader stuck on the FIFO, so the fault is reported, not hung on.
      const int fd = open(at.c_str(), O_RDWR | O_NONBLOCK);
      // Opening for reading and writing gave the FIFO a writer, which lets a blocked open return;
      // closing it takes the writer away, so the read meets end of file.
      if (fd >= 0) close(fd);
      ADD_FAILURE() << "reading the icon file waited";
    }
    // get() also waits for the thread, so the loader is done with the path before the form is
    // given it.
    EXPECT_EQ(loaded.get(), 0U);
    form->SetIconFromFile(at, 16, false);
    form->SetIconFromFile(at, 32, true);
    test::PumpUntilXHandled();
    EXPECT_EQ(WindowManagerIconSizes(*form), kSizes) << "the program's own icon stays";
  }
}

}  // namespace
}  // namespace brek
