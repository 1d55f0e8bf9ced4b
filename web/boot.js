// The page around the game: its records in the browser's storage, touch and the back button,
// sound after the first touch, the parents' report, and the offline copy.
"use strict";
(function () {
  const canvas = document.getElementById("canvas");
  const note = document.getElementById("note");
  const report = document.getElementById("report");
  let started = false;

  function show(text) {
    note.textContent = text;
    note.classList.toggle("shown", text !== "");
  }

  // Long-press menus, pinch zoom and page scrolling stay off: one finger plays.
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  for (const type of ["gesturestart", "gesturechange", "dblclick", "selectstart"])
    document.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  document.addEventListener("touchmove", (e) => e.preventDefault(), { passive: false });

  // The records: /data lives in IndexedDB. Each copy to it is one transaction holding every
  // file as it is at that moment, so a record is there whole or not at all.
  let syncing = false;
  let again = false;
  let loaded = false;
  function persist() {
    if (!loaded) return;
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    Module.FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn("records: could not store them in the browser (" + err + ")");
      if (again) {
        again = false;
        persist();
      }
    });
  }

  // Sound may only start after a touch: the audio is woken at the first one.
  function wakeSound() {
    const ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state !== "running") ctx.resume();
  }
  for (const type of ["pointerdown", "touchstart", "touchend", "mousedown", "keydown"])
    window.addEventListener(type, wakeSound, { capture: true, passive: true });

  // The browser's back button is the game's back key: one entry of the history stays ahead.
  function armBack() {
    if (!history.state || !history.state.mathmeadow) history.pushState({ mathmeadow: true }, "");
  }
  window.addEventListener("popstate", () => {
    if (location.hash === "#report") return;
    if (report.classList.contains("shown")) {
      closeReport();
      return;
    }
    if (started) Module._mm_back();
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

  window.Module = {
    canvas: canvas,
    preRun: [
      function () {
        const FS = Module.FS;
        FS.mkdir("/data");
        FS.mount(Module.IDBFS, {}, "/data");
        Module.addRunDependency("records");
        FS.syncfs(true, (err) => {
          if (err) console.warn("records: could not read them from the browser (" + err + ")");
          loaded = true;
          Module.removeRunDependency("records");
        });
      },
    ],
    mmPersist: persist,
    mmEvent: function (what, detail) {
      if (what === "started") {
        started = true;
        armBack();
        setInterval(persist, 2000);  // the history's database between levels
        if (location.hash === "#report") openReport();
      } else if (what === "shown") {
        Module.mmShownAt = performance.now();  // the first frame, from the page's start
      } else if (what === "ended") {
        started = false;
        show("Tap to play again");
        note.addEventListener("click", () => location.reload(), { once: true });
      } else if (what === "failed") {
        show("This browser cannot show the game: " + detail);
      }
    },
    // The state as the game's control mode reports it, for the page's tests.
    mmState: function () {
      return started ? JSON.parse(takeString(Module._mm_state_json())) : null;
    },
    mmReport: openReport,
    print: (s) => console.log(s),
    printErr: (s) => console.warn(s),
  };
  window.addEventListener("pagehide", persist);

  // The offline copy of every file of the page.
  if ("serviceWorker" in navigator)
    window.addEventListener("load", () => navigator.serviceWorker.register("sw.js").catch(() => {}));
})();
