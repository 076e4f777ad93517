// Drives the GTK shell with a small test page instead of the pet, for the desktop end-to-end run:
// the page calls the bridge (admitted, refused and unknown calls, a command with and without its
// argument, an event subscription) and tries to frame another origin, and itself in a sandbox; it
// writes what happened to the console (VELMO_CONSOLE=1), and run.sh reads it. With PROBE_SETUP_FAIL set, the setup hook
// fails instead. With PROBE_TRAIL set, the page instead moves a square over its transparent
// canvas, redrawing only where it was and is, then wipes it: nothing may stay behind on screen.
#include <brotli/encode.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bundle/context.h"
#include "shell/shell.h"

namespace {

const char* kPage = R"(<!doctype html><html><body><script type="module">
const log = (what, value) => console.log('PROBE ' + what + ' ' + value);
if (location.search === '?framed') {
  // Inside the sandboxed frame below (origin "null"): straight to the bridge's handler.
  try {
    const reply = await window.webkit.messageHandlers.velmo.postMessage({ cmd: 'echo', args: { value: 'framed' } });
    log('framed', 'ok ' + JSON.stringify(reply));
  } catch (e) { log('framed', 'error ' + e.message); }
} else {
const host = window.__velmoHost;
async function call(what, promise) {
  try { log(what, 'ok ' + JSON.stringify(await promise)); } catch (e) { log(what, 'error ' + e.message); }
}
log('query', location.search);
await call('listen', host.listen('ping', (p) => log('event', JSON.stringify(p))));
await call('scale', host.invoke('plugin:window|scale_factor'));
await call('visible', host.invoke('plugin:window|is_visible'));
await call('move', host.invoke('plugin:window|set_position', { x: 5, y: 5 }));
await call('exit', host.invoke('plugin:app|exit', { code: 3 }));
await call('unknown', host.invoke('no_such_command'));
await call('echo', host.invoke('echo', { value: 7 }));
await call('bare', host.invoke('echo', {}));
const framed = (src, sandbox) => {
  const frame = document.createElement('iframe');
  if (sandbox) frame.sandbox = sandbox;
  frame.src = src;
  document.body.append(frame);
  return frame;
};
// Another host under our own scheme is another origin, and stays out as well; our own page in
// a sandboxed frame (origin "null") is refused as every sub-frame is.
const frames = { frame: framed('http://127.0.0.1:65500/elsewhere.html'),
                 sibling: framed(location.protocol + '//elsewhere/index.html') };
framed('index.html?framed', 'allow-scripts');
setTimeout(() => {
  for (const [what, frame] of Object.entries(frames)) {
    let where = 'unreadable';
    try { where = frame.contentWindow.location.href; } catch (e) { /* another origin got in */ }
    log(what, where);
  }
  log('done', '');
}, 1500);
}
</script></body></html>)";

const char* kTrailPage = R"(<!doctype html><html><head><style>
html, body { margin: 0; background: transparent; overflow: hidden; }
canvas { position: fixed; left: 0; top: 0; }
</style></head><body><canvas></canvas><script type="module">
const canvas = document.querySelector('canvas');
canvas.width = innerWidth;
canvas.height = innerHeight;
const g = canvas.getContext('2d');
const size = 60, y = 300, steps = 80;
let step = 0, last = null;
const log = (what, value) => console.log('PROBE ' + what + ' ' + JSON.stringify(value));
function frame() {
  if (last) g.clearRect(last.x - 1, y - 1, size + 2, size + 2);
  last = { x: 100 + step * 6 };
  g.fillStyle = 'rgba(200, 0, 200, 0.9)';
  g.fillRect(last.x, y, size, size);
  if (++step < steps) return requestAnimationFrame(frame);
  // Held at the end of its path, then wiped.
  setTimeout(() => log('shown', { path: [100, y, last.x - 100, size], square: [last.x, y, size, size] }), 800);
  setTimeout(() => {
    g.clearRect(last.x - 1, y - 1, size + 2, size + 2);
    setTimeout(() => log('cleared', {}), 800);
  }, 2500);
}
requestAnimationFrame(frame);
</script></body></html>)";

std::vector<uint8_t> compress(const std::string& text) {
  std::vector<uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
  size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, 22, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

}  // namespace

int main() {
  static const std::vector<uint8_t> page = compress(std::getenv("PROBE_TRAIL") ? kTrailPage : kPage);
  static const velmo::PageEntry entries[] = {{"/index.html", page}};
  auto context = velmo::build_context(velmo::PageStore(entries, {}));
  if (!context) {
    std::cerr << "probe: " << context.error().message << '\n';
    return 101;
  }

  auto builder = velmo::shell::make_builder();
  builder->on_command([](velmo::shell::App& app, velmo::shell::Invocation& call) {
    if (call.name() != "echo") return false;
    auto window = call.window();
    auto value = call.arg("value");
    if (!value) {
      call.respond(value.error());
      return true;
    }
    // Answer with the calling window's label, and hand the value back as an event too.
    app.emit("ping", nlohmann::json{{"value", value.value()}}.dump());
    call.respond(nlohmann::json{{"window", window ? window.value()->label() : "none"},
                                {"value", value.value()}});
    return true;
  });
  builder->on_setup([](velmo::shell::App& app) -> velmo::Status {
    if (std::getenv("PROBE_SETUP_FAIL")) return velmo::fail("cat window");
    auto window = app.window("cat");
    if (!window) return velmo::fail("cat window");
    window->show();
    return velmo::ok();
  });
  auto run = builder->run(std::move(context.value()));
  std::cerr << "probe: run ended: " << (run ? "ok" : run.error().message) << '\n';
  return run ? 0 : 101;
}
