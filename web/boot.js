// The page around the game: its files fetched side by side with a picture of the progress,
// its records in the browser's storage (one tab at a time plays on them), touch and the back
// button, sound after the first touch, the parents' report, and the offline copy.
"use strict";
(function () {
  const canvas = document.getElementById("canvas");
  const note = document.getElementById("note");
  const report = document.getElementById("report");
  const loading = document.getElementById("loading");
  const elsewhere = document.getElementById("elsewhere");
  const again = document.getElementById("again");
  let started = false;

  function show(text) {
    note.textContent = text;
    note.classList.toggle("shown", text !== "");
  }
  function cover(which) {
    for (const c of [loading, elsewhere, again]) c.classList.toggle("shown", c === which);
  }

  // Long-press menus, pinch zoom and page scrolling stay off: one finger plays.
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  for (const type of ["gesturestart", "gesturechange", "dblclick", "selectstart"])
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  document.addEventListener("touchmove", (e) => e.preventDefault(), { passive: false });

  // The game's files, fetched at once and side by side; the bar grows with what came.
  // scripts/web writes the sizes in; without them the bar grows by what the server says.
  const SIZES = { "mathmeadow.wasm": 0, "mathmeadow.data": 0 } /*@SIZES@*/;
  const got = {};
  const bar = document.querySelector("#bar div");
  function drawProgress() {
    let have = 0, want = 0;
    for (const name in SIZES) {
      have += got[name] ? got[name].have : 0;
      want += SIZES[name] || (got[name] ? got[name].want : 0);
    }
    bar.style.width = want ? Math.min(100, (100 * have) / want).toFixed(1) + "%" : "0";
  }
  // Counted on a copy of the stream, so that the WebAssembly itself compiles as it comes.
  function fetchCounted(name) {
    return fetch(name, { credentials: "same-origin" }).then((r) => {
      if (!r.ok) throw new Error(name + ": " + r.status);
      got[name] = { have: 0, want: Number(r.headers.get("Content-Length")) || 0 };
      if (r.body) {
        const reader = r.clone().body.getReader();
        const count = () => reader.read().then((part) => {
          if (part.done) return;
          got[name].have += part.value.byteLength;
          drawProgress();
          return count();
        });
        count().catch(() => {});
      }
      return r;
    });
  }
  const wasmResponse = fetchCounted("mathmeadow.wasm");
  const dataBytes = fetchCounted("mathmeadow.data").then((r) => r.arrayBuffer());

  // ---- The records ----
  // /data lives in IndexedDB. Only the tab that holds the lock plays and stores: a second tab
  // shows that the game is open elsewhere, and its button asks the first to store and let go.
  // A store writes only the files that changed since they were read or last stored, and only
  // where the browser still holds what this tab read: a newer record from another tab wins.
  const DIR = "/data";
  const LOCK = "mathmeadow-records";
  const me = Math.random().toString(36).slice(2) + "-" + Date.now().toString(36);
  let mine = false;    // this tab holds the records
  let gone = false;    // it gave them up or lost them: it never stores again
  let loaded = false;
  let letGo = () => {};
  let known = {};      // path -> the timestamp (ms) it had when read or last stored
  let chain = Promise.resolve();
  let queued = false;

  function stamp(t) {
    return t instanceof Date ? t.getTime() : Number(t);
  }
  function localSet() {
    return new Promise((done, fail) =>
      Module.IDBFS.getLocalSet({ mountpoint: DIR }, (err, set) => (err ? fail(err) : done(set.entries))));
  }
  function storeOnce() {
    if (!mine || gone || !loaded) return Promise.resolve();
    const IDBFS = Module.IDBFS, FS = Module.FS;
    return localSet().then((local) => {
      const changed = Object.keys(local).filter((p) => stamp(local[p].timestamp) !== known[p]);
      const removed = Object.keys(known).filter((p) => !(p in local));
      if (!changed.length && !removed.length) return;
      return new Promise((done, fail) => IDBFS.getDB(DIR, (err, db) => {
        if (err) return fail(err);
        const tx = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
        const files = tx.objectStore(IDBFS.DB_STORE_NAME);
        const stored = {};
        const newer = [];
        // What the browser holds must be what this tab read: else another tab wrote it since.
        const unchanged = (p, there) => !there || FS.isDir(there.mode) || stamp(there.timestamp) === known[p];
        for (const p of changed) {
          files.get(p).onsuccess = (e) => {
            if (!unchanged(p, e.target.result)) return newer.push(p);
            IDBFS.loadLocalEntry(p, (err, entry) => {
              if (err) return;  // gone since the look: removed at the next store
              files.put(entry, p);
              stored[p] = stamp(entry.timestamp);
            });
          };
        }
        for (const p of removed) {
          files.get(p).onsuccess = (e) => {
            if (!unchanged(p, e.target.result)) return newer.push(p);
            files.delete(p);
            stored[p] = null;
          };
        }
        tx.oncomplete = () => {
          for (const p in stored) {
            if (stored[p] === null) delete known[p];
            else known[p] = stored[p];
          }
          if (newer.length) {
            console.warn("records: " + newer.join(", ") + " changed in another tab; this one stops");
            lost();
          }
          done();
        };
        tx.onabort = () => fail(tx.error);
      }));
    }).catch((err) => console.warn("records: could not store them in the browser (" + err + ")"));
  }
  // Stores soon: one store at a time, and the calls made meanwhile are one more store after it.
  function persist() {
    if (!queued) {
      queued = true;
      chain = chain.then(() => {
        queued = false;
        return storeOnce();
      });
    }
    return chain;
  }

  function load() {
    return new Promise((done) => Module.FS.syncfs(true, (err) => {
      if (err) console.warn("records: could not read them from the browser (" + err + ")");
      done();
    })).then(localSet).then((local) => {
      known = {};
      for (const p in local) known[p] = stamp(local[p].timestamp);
      loaded = true;
    });
  }

  // The lock is ours: read the records, start the game, and hold it until asked to let go.
  function granted() {
    mine = true;
    if (!started) gone = false;  // a tab whose game never ran may take the records again
    cover(started ? null : loading);
    // Asked to let go while it read them: the game does not start here.
    load().then(() => {
      if (!gone) Module.removeRunDependency("records");
    });
    return new Promise((resolve) => { letGo = resolve; });
  }
  function stopGame() {
    if (started && Module._mm_stop) Module._mm_stop();
  }
  // Another tab wants to play: store what this one has, then let go and say so.
  function giveUp() {
    if (!mine || gone) return;
    stopGame();
    persist().then(() => {
      gone = true;
      mine = false;
      cover(elsewhere);
      letGo();
      console.log("records: handed over to another tab");
    });
  }
  // Another tab took the records without asking (this one did not answer in time).
  function lost() {
    gone = true;
    mine = false;
    stopGame();
    cover(elsewhere);
    letGo();
  }

  // Asking the others: a message to every tab of the page.
  const channel = "BroadcastChannel" in window ? new BroadcastChannel(LOCK) : null;
  function tell(what) {
    const msg = { what: what, from: me, at: Date.now() };
    if (channel) channel.postMessage(msg);
    else localStorage.setItem(LOCK + "-message", JSON.stringify(msg));
  }
  function heard(msg) {
    if (msg && msg.from !== me && msg.what === "want") giveUp();
  }
  if (channel) channel.onmessage = (e) => heard(e.data);
  window.addEventListener("storage", (e) => {
    if (e.key === LOCK + "-message" && e.newValue) heard(JSON.parse(e.newValue));
  });

  // Where the browser has no Web Locks: a lease in localStorage, renewed each second by its
  // holder, free when it ran out (a tab closed or frozen renews nothing).
  const LEASE = LOCK + "-lease";
  function leaseHolder() {
    try {
      const l = JSON.parse(localStorage.getItem(LEASE));
      return l && l.until > Date.now() ? l.id : null;
    } catch (e) {
      return null;
    }
  }
  function leaseClaim(wait, since) {
    const holder = leaseHolder();
    if (holder && holder !== me && !(wait && Date.now() - since > 4000)) {
      if (wait) setTimeout(() => leaseClaim(true, since), 250);
      else cover(elsewhere);
      return;
    }
    const renew = () => localStorage.setItem(LEASE, JSON.stringify({ id: me, until: Date.now() + 3000 }));
    renew();
    const timer = setInterval(() => {
      if (leaseHolder() !== me) lost();
      else if (mine) renew();
    }, 1000);
    granted().then(() => {
      clearInterval(timer);
      if (leaseHolder() === me) localStorage.removeItem(LEASE);
    });
  }

  // wait: this tab asks to play here, and waits for the one playing to let go; one that does
  // not answer within 4 s (a frozen tab) loses the records.
  function claim(wait) {
    if (!navigator.locks) return leaseClaim(wait, Date.now());
    if (!wait) {
      navigator.locks.request(LOCK, { ifAvailable: true }, (lock) => {
        if (!lock) {
          cover(elsewhere);
          return;
        }
        return granted();
      }).catch(lost);
      return;
    }
    const patience = new AbortController();
    const steal = setTimeout(() => {
      patience.abort();
      navigator.locks.request(LOCK, { steal: true }, granted).catch(lost);
    }, 4000);
    navigator.locks.request(LOCK, { signal: patience.signal }, () => {
      clearTimeout(steal);
      return granted();
    }).catch((e) => {
      if (e.name !== "AbortError") lost();
    });
  }

  // Play here: a tab whose game never started takes the records over; one whose game stopped
  // starts again from the records as they are now.
  document.getElementById("here").addEventListener("click", () => {
    if (started) {
      sessionStorage.setItem(LOCK + "-take", "1");
      location.reload();
      return;
    }
    cover(loading);
    tell("want");
    claim(true);
  });

  // Storage the browser may not evict: asked once, the answer logged.
  function askPersistent() {
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persist().then((yes) => console.log("records: storage persistent: " + yes),
      (e) => console.log("records: storage persistent: no (" + e + ")"));
  }

  // Sound may only start after a touch: the audio is woken at the first one.
  function wakeSound() {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state !== "running") ctx.resume();
  }
  for (const type of ["pointerdown", "touchstart", "touchend", "mousedown", "keydown"])
    window.addEventListener(type, wakeSound, { capture: true, passive: true });

  // The browser's back button is the game's back key: one entry of the history stays ahead.
  // The entry is this document's own: after a reload the one it stands on was made by the page
  // before, and the entry behind that would load the page again rather than be a back key.
  const doc = Math.random().toString(36).slice(2);
  function armBack() {
    if (!history.state || history.state.mathmeadow !== doc) history.pushState({ mathmeadow: doc }, "");
  }
  window.addEventListener("popstate", () => {
    if (location.hash === "#report") return;
    if (report.classList.contains("shown")) {
      closeReport();
      return;
    }
    if (started && !gone) Module._mm_back();
    armBack();
  });

  // The parents' report: #report in the address, or the page's own call.
  function takeString(ptr) {
    const s = Module.UTF8ToString(ptr);
    Module._mm_free(ptr);
    return s;
  }
  function openReport() {
    if (!started) return;
    report.querySelector("iframe").srcdoc = takeString(Module._mm_report_html());
    report.classList.add("shown");
  }
  function closeReport() {
    report.classList.remove("shown");
    if (location.hash === "#report") history.replaceState(history.state, "", location.pathname + location.search);
  }
  report.querySelector("button").addEventListener("click", closeReport);
  window.addEventListener("hashchange", () => {
    if (location.hash === "#report") openReport();
  });
  again.querySelector("button").addEventListener("click", () => location.reload());

  window.Module = {
    canvas: canvas,
    // The files fetched above: the WebAssembly compiled as it streams in, the assets whole.
    instantiateWasm: function (imports, receive) {
      wasmResponse
        .then((r) => (WebAssembly.instantiateStreaming
          ? WebAssembly.instantiateStreaming(r, imports).catch(() => wasmResponseAgain().then((b) => WebAssembly.instantiate(b, imports)))
          : r.arrayBuffer().then((b) => WebAssembly.instantiate(b, imports))))
        .then((out) => receive(out.instance, out.module))
        .catch((e) => show("This browser cannot start the game: " + e));
      return {};
    },
    getPreloadedPackage: function () {
      return Module.mmData;
    },
    preRun: [
      function () {
        const FS = Module.FS;
        FS.mkdir(DIR);
        FS.mount(Module.IDBFS, {}, DIR);
        Module.addRunDependency("records");
        if (sessionStorage.getItem(LOCK + "-take")) {
          sessionStorage.removeItem(LOCK + "-take");
          tell("want");
          claim(true);
        } else {
          claim(false);
        }
      },
    ],
    mmPersist: persist,
    mmEvent: function (what, detail) {
      if (what === "started") {
        started = true;
        armBack();
        setInterval(persist, 2000);  // the history's database between levels
        askPersistent();
        offlineCopy();
        if (location.hash === "#report") openReport();
      } else if (what === "shown") {
        Module.mmShownAt = performance.now();  // the first frame, from the page's start
        if (!gone) cover(null);
      } else if (what === "ended") {
        started = false;
        cover(again);
      } else if (what === "failed") {
        cover(null);
        show("This browser cannot show the game: " + detail);
      }
    },
    // The state as the game's control mode reports it, for the page's tests.
    mmState: function () {
      return started && !gone ? JSON.parse(takeString(Module._mm_state_json())) : null;
    },
    mmRecords: function () {
      return { mine: mine, gone: gone, loaded: loaded, started: started };
    },
    mmReport: openReport,
    print: (s) => console.log(s),
    printErr: (s) => console.warn(s),
  };
  // Streaming compilation wants the server's application/wasm type; without it, the bytes.
  function wasmResponseAgain() {
    return fetch("mathmeadow.wasm", { credentials: "same-origin" }).then((r) => r.arrayBuffer());
  }
  window.addEventListener("pagehide", () => persist());

  // The game's script runs once the assets are here: it takes them as they are.
  dataBytes.then((bytes) => {
    Module.mmData = bytes;
    const s = document.createElement("script");
    s.src = "mathmeadow.js";
    document.body.appendChild(s);
  }).catch((e) => show("The game could not be loaded: " + e));

  // The offline copy of every file of the page, registered once the game runs (a new copy
  // never swaps files under a page still loading). A new build is looked for at each start,
  // each time the page is shown again and every half hour; installed while this page runs, it
  // takes over at the next start.
  function offlineCopy() {
    if (!("serviceWorker" in navigator)) return;
    navigator.serviceWorker.register("sw.js").then((reg) => {
      const look = () => reg.update().catch(() => {});
      look();
      document.addEventListener("visibilitychange", () => {
        if (document.visibilityState === "visible") look();
      });
      setInterval(look, 30 * 60 * 1000);
    }).catch(() => {});
  }
})();
