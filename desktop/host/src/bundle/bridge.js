// The host bridge: the page's way to the native host. Runs at document start, before the page's
// own scripts; the page tests for window.__velmoHost once, at start.
(() => {
  'use strict';
  if (window.__velmoHost) return;

  const handlers = new Map(); // event name -> array of handlers

  // The host's refusal may arrive as a text or as an error object.
  const asError = (reason) => {
    if (reason instanceof Error) return reason;
    if (reason && typeof reason.message === 'string') return new Error(reason.message);
    return new Error(String(reason));
  };

  function invoke(command, args = {}) {
    try {
      // The handler the host registers under kBridgeHandler (bridge.h).
      const channel = window.webkit && window.webkit.messageHandlers &&
        window.webkit.messageHandlers.velmo;
      if (!channel) return Promise.reject(new Error('host bridge unavailable'));
      return Promise.resolve(channel.postMessage({ cmd: String(command), args }))
        .then((reply) => (reply === undefined ? null : reply), (reason) => {
          throw asError(reason);
        });
    } catch (e) {
      return Promise.reject(asError(e));
    }
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') {
      return Promise.reject(new TypeError('listen needs a handler function'));
    }
    const name = String(event);
    if (!handlers.has(name)) handlers.set(name, []);
    handlers.get(name).push(handler);
    return invoke('plugin:event|listen', { event: name }).then(() => undefined, (e) => {
      const list = handlers.get(name) || [];
      const i = list.indexOf(handler);
      if (i >= 0) list.splice(i, 1);
      throw e;
    });
  }

  function deliver(event, payload) {
    const list = handlers.get(String(event));
    if (!list) return;
    for (const handler of list.slice()) {
      try {
        handler(payload);
      } catch (e) {
        console.error(e);
      }
    }
  }

  Object.defineProperty(window, '__velmoHost', {
    value: Object.freeze({ invoke, listen, __deliver: deliver }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
