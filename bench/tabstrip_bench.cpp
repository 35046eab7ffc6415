// Tab strip costs: hit test and repaints with 1, 10 and 50 tabs, on the
// portable path (a canvas that draws nothing) and on the Linux backend's
// cairo/pango canvas; heap allocations per repaint are counted for each.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_frame.h"
#include "platform/canvas.h"
#include "platform/tab_host.h"
#include "tabstrip/tab_item.h"
#include "tabstrip/utab.h"
#if BREKMOOR_BENCH_GTK
#include "backend/gtk/canvas_cairo.h"
#include "backend/gtk/gtk_app.h"
#endif

// ---- Allocation counting: every malloc-family call of the process --------
namespace {
// Shared by the allocation functions below and by the benchmarks, which read it before and after
// their loop. It starts from a constant, so calls made before main count correctly. Relaxed order
// is enough, as the number guards no other data.
std::atomic<long> g_allocations{0};
}
extern "C" {
// glibc's own entry points. The replacements must forward to these, since calling malloc from
// malloc would recurse without end.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
// Defined in the executable, this takes the place of the C library's malloc for shared libraries
// too, so operator new and cairo's own allocations are counted. Nothing in here may allocate.
void* malloc(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
// One call counts as one allocation, even when the block grows in place or n is smaller than
// before.
void* realloc(void* p, std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, n);
}
// Counted once, inside memalign; a count here as well would make it two.
void* aligned_alloc(std::size_t alignment, std::size_t n) {
  return memalign(alignment, n);
}
// Also counted through memalign. The result is an error number with the block in *out, unlike the
// other functions, which return the block.
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
  *out = memalign(alignment, n);
  return *out ? 0 : 12;  // ENOMEM
}
// Not counted, as the figure is allocations made, not memory held. It has to pair with the __libc_
// functions that gave out the block.
void free(void* p) {
  __libc_free(p);
}
}

namespace brek {
namespace {

// A canvas that draws nothing: the portable path alone.
class NullSurface : public plat::Image {
 public:
  // Holds a size and no pixels, which is enough for layout code that only asks how large a skin
  // is.
  explicit NullSurface(Size size) : m_size(size) {}
  Size GetSize() const override { return m_size; }

 private:
  Size m_size;
};

class NullCanvas final : public plat::Canvas {
 public:
  explicit NullCanvas(Size size) : m_size(size) {}
  Size GetSize() const override { return m_size; }
  void FillRect(const Rect&, Color) override { ++ops; }
  void FrameRect(const Rect&, Color) override { ++ops; }
  void DrawLine(Point, Point, Color) override { ++ops; }
  void Blit(const Rect&, const plat::Surface&, const Rect&, const plat::BlitOptions&) override { ++ops; }
  void DrawText(std::string_view, const Rect&, const plat::FontSpec&, Color, unsigned) override { ++ops; }
  // Counts bytes, not characters, so the width needs no font. "游戏 0" is 8 bytes in UTF-8 and
  // measures 48 by 13.
  Size TextExtent(std::string_view text, const plat::FontSpec&) override {
    return {static_cast<int>(text.size()) * 6, 13};
  }
  void SetClip(const std::optional<Rect>&) override {}
  long ops = 0;

 private:
  Size m_size;
};

class NullGraphics final : public plat::Graphics {
 public:
  std::unique_ptr<plat::Canvas> CreateBuffer(Size size) override {
    return std::make_unique<NullCanvas>(size);
  }
  // Never null. Id 106, the one CairoBenchGraphics maps to the flat skin, gives 415 by 25, and
  // every other id 421 by 28.
  std::unique_ptr<plat::Image> LoadBitmapResource(int id) override {
    return std::make_unique<NullSurface>(id == 106 ? Size{415, 25} : Size{421, 28});
  }
  // No PNG artwork here or in CairoBenchGraphics, so the portable and cairo figures leave out the
  // same drawing.
  std::unique_ptr<plat::Image> LoadPngResource(int) override { return nullptr; }
};

#if BREKMOOR_BENCH_GTK
// The real skins from the source tree, drawn with cairo.
class CairoBenchGraphics final : public plat::Graphics {
 public:
  std::unique_ptr<plat::Canvas> CreateBuffer(Size size) override {
    return gtk::CairoCanvas::CreateBuffer(size);
  }
  // Reads and decodes the file anew at every call and allocates while doing so. A load inside a
  // counted loop would show up in allocs_per_op, which is why the benchmarks draw once first.
  std::unique_ptr<plat::Image> LoadBitmapResource(int id) override {
    const std::string path = std::string(BREKMOOR_SOURCE_DIR) + "/resources/" +
                             (id == 106 ? "tab_skin_flat.bmp" : "tab_skin_round.bmp");
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    return gtk::DecodeImage(bytes.data(), bytes.size());
  }
  std::unique_ptr<plat::Image> LoadPngResource(int) override { return nullptr; }
};
#endif

// Every tab gets a page of this kind, and its empty methods keep page work out of the figures. All
// pages share handle 1; the host answers 2 for itself and 3 for its parent.
class NullPage final : public ITabForm {
 public:
  WindowHandle hWnd() const override { return 1; }
  void Initialize(IuTab&, const std::shared_ptr<CTabItem>&) override {}
  void RefreshPage() override {}
  void Unload() override {}
};

// A strip host whose window is one more buffer of the same kind.
class BenchHost final : public TabHost {
 public:
  // Keeps a reference to the graphics, which must outlive the host.
  BenchHost(plat::Graphics& graphics, int width) : m_graphics(graphics), m_width(width) {
    m_window = graphics.CreateBuffer({width, 32});
  }
  // A separate step because the strip's constructor needs the host first. Until it is called,
  // Present does nothing.
  void Bind(uTab* strip) { m_strip = strip; }
  WindowHandle Handle() const override { return 2; }
  WindowHandle ParentForm() const override { return 3; }
  double ScaleWidth() const override { return m_width; }
  // Ignored, so the window buffer stays 32 pixels high whatever the strip asks for.
  void SetStripHeight(int) override {}
  // Paints into the buffer at once instead of waiting for a paint message, so the window copy
  // falls inside the timed iteration.
  void Present() override {
    if (m_strip) m_strip->PaintWindow(*m_window);
  }
  void TrackMouseLeave() override {}
  void WatchOwnWindow() override {}
  void WatchContainer(WindowHandle) override {}
  bool RunMode() const override { return true; }
  plat::Graphics& Graphics() override { return m_graphics; }
  std::uint32_t SavedStyle(WindowHandle) override { return 0; }
  Size ClientSize(WindowHandle) override { return {800, 600}; }
  void Adopt(WindowHandle, WindowHandle, Size) override {}
  void ShowOnTop(WindowHandle, Size) override {}
  void MakeTopLevel(WindowHandle, std::uint32_t) override {}
  const plat::Screen& Screen() const override { return m_screen; }
  Rect WindowRect(WindowHandle) override { return {}; }
  void MoveAndShow(WindowHandle, Point) override {}
  void Invalidate(WindowHandle) override {}
  void Activate(WindowHandle) override {}

 private:
  plat::Graphics& m_graphics;
  test::FakeScreen m_screen;
  int m_width;
  std::unique_ptr<plat::Canvas> m_window;
  uTab* m_strip = nullptr;
};

constexpr int kStripWidth = 1280;

struct Strip {
  Strip(plat::Graphics& graphics, int tabs, int style) : host(graphics, kStripWidth), strip(host) {
    host.Bind(&strip);
    strip.SetTabStyle(style);
    strip.OnResize();
    // An arbitrary handle, distinct from the 1, 2 and 3 used above; no real window stands behind
    // it.
    strip.SethContainerWnd(4);
    for (int i = 0; i < tabs; ++i) {
      // Gives each tab its own caption and key: the first is "游戏 0" with key "k0", the tenth "游戏
      // 9" with "k9".
      const std::string number = std::to_string(i);
      strip.TabItems().Add(std::string("游戏 ").append(number), std::make_shared<NullPage>(),
                           std::string("k").append(number));
    }
    strip.LockReDraw(false);
    // Index 0 exists in every run, as the smallest strip has one tab.
    strip.SetSelected(0);
  }
  // Runs before the members are destroyed, so the tabs go while strip and host are both still
  // alive.
  ~Strip() { strip.TabItems().Clear(); }
  // A copy's host would still point at the strip of the original.
  Strip(const Strip&) = delete;
  Strip& operator=(const Strip&) = delete;
  // Must stay above strip: members are built in this order and destroyed in reverse, and the strip
  // is constructed on the host.
  BenchHost host;
  uTab strip;
};

// The x of the middle of tab i, in strip pixels.
float MiddleOf(const uTab& strip, int i) {
  // The cast only reaches the non-const accessor; nothing is changed. The index is not checked, so
  // i must be below the tab count.
  const auto& item = *const_cast<uTab&>(strip).TabItems().Items()[static_cast<std::size_t>(i)];
  // With a left margin of 10, a tab at 0 and a width of 75, this gives 47.
  const int middle = strip.TabLeftSize() + item.Left() + item.Width() / 2;  // whole pixels
  return static_cast<float>(middle);
}

// The before value has to be read after set-up and warm-up. The counter is divided by the
// iterations: 500 allocations over 100 iterations report as 5. Allocations of other threads are
// included.
void CountAllocations(benchmark::State& state, long before) {
  state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(g_allocations.load() - before),
                                                       benchmark::Counter::kAvgIterations);
}

void BM_HitTest(benchmark::State& state) {
  NullGraphics graphics;
  Strip s(graphics, static_cast<int>(state.range(0)), 0);
  std::int32_t x = 0;
  const long before = g_allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.strip.HitTest(x, 12));
    // Steps of 7 share no factor with 1280, so 1280 iterations try every x once: 0, 7, up to 1274,
    // then 1. The tests thus fall on tabs and on the empty part alike.
    x = (x + 7) % kStripWidth;
  }
  CountAllocations(state, before);
}
BENCHMARK(BM_HitTest)->Arg(1)->Arg(10)->Arg(50);

// A hover change from one tab to another and back: one DrawItems each.
void HoverRepaint(benchmark::State& state, plat::Graphics& graphics, int style) {
  const int tabs = static_cast<int>(state.range(0));
  Strip s(graphics, tabs, style);
  // Taken after the strip is filled, since it depends on the layout. Only the first tab is
  // hovered, whatever the tab count.
  const float a = MiddleOf(s.strip, 0);
  const float b = 10;  // the left margin: the hover changes at every move
  // Warm the caches (fonts, keyed skins) before counting.
  s.strip.HandleMouseMove(0, 0, a, 12);
  s.strip.HandleMouseMove(0, 0, b, 12);
  bool flip = false;
  const long before = g_allocations.load();
  for (auto _ : state) {
    s.strip.HandleMouseMove(0, 0, flip ? a : b, 12);
    flip = !flip;
  }
  CountAllocations(state, before);
}

void BM_HoverRepaint_Portable(benchmark::State& state) {
  NullGraphics graphics;
  HoverRepaint(state, graphics, static_cast<int>(state.range(1)));
}
// Every tab count with every style, six runs; range(0) is the tabs and range(1) the style.
BENCHMARK(BM_HoverRepaint_Portable)->ArgsProduct({{1, 10, 50}, {0, 1}})->ArgNames({"tabs", "style"});

// The tab area alone, composed but not shown.
void DrawItems(benchmark::State& state, plat::Graphics& graphics) {
  Strip s(graphics, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  // One draw ahead of the count, so that first-use allocations are not charged to the loop.
  s.strip.DrawItems(false);
  const long before = g_allocations.load();
  for (auto _ : state) s.strip.DrawItems(false);
  CountAllocations(state, before);
}

void BM_DrawItems_Portable(benchmark::State& state) {
  NullGraphics graphics;
  DrawItems(state, graphics);
}
BENCHMARK(BM_DrawItems_Portable)->ArgsProduct({{1, 10, 50}, {0, 1}})->ArgNames({"tabs", "style"});

// The whole repaint: background, tab area and the window copy.
void BM_Repaint_Portable(benchmark::State& state) {
  NullGraphics graphics;
  Strip s(graphics, static_cast<int>(state.range(0)), 0);
  s.strip.refresh();
  const long before = g_allocations.load();
  for (auto _ : state) s.strip.refresh();
  CountAllocations(state, before);
}
BENCHMARK(BM_Repaint_Portable)->Arg(1)->Arg(10)->Arg(50);

#if BREKMOOR_BENCH_GTK
// The same steps as the portable run with only the graphics exchanged, so the two can be compared
// case by case.
void BM_HoverRepaint_Cairo(benchmark::State& state) {
  CairoBenchGraphics graphics;
  HoverRepaint(state, graphics, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_HoverRepaint_Cairo)
    ->ArgsProduct({{1, 10, 50}, {0, 1}})
    ->ArgNames({"tabs", "style"})
    ->Unit(benchmark::kMicrosecond);

void BM_DrawItems_Cairo(benchmark::State& state) {
  CairoBenchGraphics graphics;
  DrawItems(state, graphics);
}
BENCHMARK(BM_DrawItems_Cairo)
    ->ArgsProduct({{1, 10, 50}, {0, 1}})
    ->ArgNames({"tabs", "style"})
    ->Unit(benchmark::kMicrosecond);

void BM_Repaint_Cairo(benchmark::State& state) {
  CairoBenchGraphics graphics;
  Strip s(graphics, static_cast<int>(state.range(0)), 0);
  s.strip.refresh();
  const long before = g_allocations.load();
  for (auto _ : state) s.strip.refresh();
  CountAllocations(state, before);
}
BENCHMARK(BM_Repaint_Cairo)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);

// The program's own skins as the client loads them (each artwork set decoded
// when a buffer of its scale first needs it), on buffers of each scale: a
// repaint at an unchanged scale decodes nothing and allocates nothing.
gtk::GtkApp& BenchApp() {
  static char name[] = "tabstrip_bench";
  static char* argv[] = {name, nullptr};
  // Built at the first call and shared from then on, so a run filtered to other benchmarks does
  // not create it.
  static gtk::GtkApp app(1, argv);
  return app;
}

void BM_Repaint_CairoResources(benchmark::State& state) {
  // Declared before graphics, which is built on it, and so destroyed after it.
  gtk::CairoGraphics pictures(BenchApp());
  gtk::WindowGraphics graphics(pictures, static_cast<int>(state.range(1)));
  Strip s(graphics, static_cast<int>(state.range(0)), 0);
  // Draws once at this run's scale, so the decoding of its artwork stays out of the count.
  s.strip.refresh();
  const long before = g_allocations.load();
  for (auto _ : state) s.strip.refresh();
  CountAllocations(state, before);
}
// Here the second argument is the scale, not the style, which stays 0.
BENCHMARK(BM_Repaint_CairoResources)
    ->ArgsProduct({{10}, {1, 2}})
    ->ArgNames({"tabs", "scale"})
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
}  // namespace brek
