/*
 * The page side of the desktop shell's bridge, injected by the shell into the top frame of
 * every page it opens, before the page's own scripts run. It installs `__VARNOK_BRIDGE__`.
 *
 * Messages to the shell are JSON texts sent as the detail of a "varnok:post" event on the
 * document; only the shell's own listener, in a script world of its own, forwards them
 * (the page tests put a fake backend there). The shell answers by calling `_reply`,
 * `_events` and `_callback`. Events reach the page only after it called `ready()`.
 */
(() => {
  if (window.__VARNOK_BRIDGE__) return;

  const pending = new Map();
  const callbacks = new Map();
  const listeners = new Map();
  let nextId = 1;
  let readySent = false;

  function post(message) {
    document.dispatchEvent(new CustomEvent("varnok:post", { detail: JSON.stringify(message) }));
  }

  function deliver(name, payload) {
    const heard = listeners.get(name);
    if (!heard) return;
    for (const listener of [...heard]) {
      try {
        listener({ event: name, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  const bridge = {
    invoke(cmd, args) {
      const id = nextId++;
      return new Promise((resolve, reject) => {
        pending.set(id, { resolve, reject });
        post({ kind: "invoke", id, cmd, args: args ?? {} });
      });
    },
    callback(fn) {
      const id = nextId++;
      callbacks.set(id, fn);
      return id;
    },
    uncallback(id) {
      callbacks.delete(id);
    },
    listen(name, fn) {
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(fn);
      return () => listeners.get(name)?.delete(fn);
    },
    ready() {
      if (readySent) return;
      readySent = true;
      post({ kind: "ready" });
    },
    drawn() {
      post({ kind: "drawn" });
    },
    kept(blank) {
      post({ kind: "kept", blank: blank ?? null });
    },
    _reply(id, ok, value) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) call.resolve(value);
      else call.reject(value);
    },
    _events(list) {
      for (const [name, payload] of list) deliver(name, payload);
    },
    _callback(id, payload) {
      callbacks.get(id)?.(payload);
    },
  };

  Object.defineProperty(window, "__VARNOK_BRIDGE__", { value: Object.freeze(bridge), enumerable: false });
})();
