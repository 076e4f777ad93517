// Drives the GTK shell with a small test page instead of the pet, for the desktop end-to-end run:
// the page calls the bridge (admitted, refused and unknown calls, a command with and without its
// argument, an event subscription) and tries to frame another origin; it writes what happened to
// the console (VELMO_CONSOLE=1), and run.sh reads it. With PROBE_SETUP_FAIL set, the setup hook
// fails instead.
#include <brotli/encode.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "bundle/context.h"
#include "shell/shell.h"

namespace {

const char* kPage = R"(<!doctype html><html><body><script type="module">
const host = window.__velmoHost;
const log = (what, value) => console.log('PROBE ' + what + ' ' + value);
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
const frame = document.createElement('iframe');
frame.src = 'http://127.0.0.1:65500/elsewhere.html';
document.body.append(frame);
setTimeout(() => {
  let where = 'unreadable';
  try { where = frame.contentWindow.location.href; } catch (e) { /* another origin got in */ }
  log('frame', where);
  log('done', '');
}, 1500);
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
  static const std::vector<uint8_t> page = compress(kPage);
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
