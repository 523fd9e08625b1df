// The page around the game's module (emscripten's pre-js): the command line from the page's
// address, the save folder in the browser's storage, and the first touch that starts sound and
// asks for the device's motion.
//
//   index.html                 the game
//   index.html?seed=N          fixes the random source
//   index.html?service=URL     the service's base (default: this origin's, as arbolada-server
//                              --web serves page and service together)
//
// The installation's settings for the page come from the server that serves it
// (page-settings.json, arbolada-server's web.social_url): the social network's address. The
// social network's dialogs come back to dialog_done.html beside this page. The tests' page adds
// its own parts after this one (test_page.js).
(function () {
  "use strict";
  var params = new URLSearchParams(window.location.search);
  var estado = document.getElementById("estado");
  // A line over the page (start-up, a failure), with a button when the player can act on it;
  // `cover` hides the game under it.
  function say(text, button, onPress, cover) {
    estado.textContent = "";
    estado.hidden = !text;
    estado.classList.toggle("cubre", !!cover);
    estado.classList.remove("carga");
    if (!text) return;
    var line = document.createElement("p");
    line.textContent = text;
    estado.appendChild(line);
    if (button) {
      var press = document.createElement("button");
      press.type = "button";
      press.textContent = button;
      press.addEventListener("click", onPress);
      estado.appendChild(press);
    }
  }

  var DATA_DIR = "/datos";
  Module.canvas = document.getElementById("canvas");
  // No page menu over the game (a long press on a phone).
  Module.canvas.addEventListener("contextmenu", function (event) {
    event.preventDefault();
  });
  Module.arguments = ["--data-dir", DATA_DIR];
  // The service answers at the page's own origin (arbolada-server --web) unless the address
  // says otherwise: ?service=URL, the service's base ending in a slash.
  var service = params.get("service");
  if (service === null || !/^https?:\/\/[^\s]+\/$/.test(service)) {
    service = location.origin + "/VIVERERIDADIREDIVE/Services/";
  }
  Module.arguments.push("--set", "service.url=" + service);
  var seed = params.get("seed");
  if (seed && /^[0-9]+$/.test(seed)) Module.arguments.push("--seed", seed);

  // The save folder: read from IndexedDB before the game starts, written back after every change
  // the game makes (engine/platform/storage.cpp calls arboladaPersist), and again when the page
  // is hidden or goes (a reload, a closed tab). A write-back is one transaction made at once
  // from what changed since the last one (emscripten's own sync reads the storage back first,
  // and a page that goes meanwhile never gets to write): what the page holds when it goes is
  // on its way to the storage before it is gone.
  var stored = null; // path -> modification time (ms) of what the storage holds, once read
  var pending = 0;
  Module.arboladaStorage = { written: 0, failed: 0, ready: false };
  Module.arboladaSaving = function () {
    return pending > 0;
  };
  function removeTree(path) {
    if (FS.isDir(FS.stat(path).mode)) {
      FS.readdir(path).forEach(function (name) {
        if (name !== "." && name !== "..") removeTree(path + "/" + name);
      });
      FS.rmdir(path);
    } else {
      FS.unlink(path);
    }
  }
  function localFiles() {
    var found = {};
    var mount = FS.lookupPath(DATA_DIR).node.mount;
    IDBFS.getLocalSet(mount, function (error, local) {
      if (error) throw error;
      Object.keys(local.entries).forEach(function (path) {
        found[path] = local.entries[path].timestamp.getTime();
      });
    });
    return found;
  }
  Module.arboladaPersist = function () {
    var db = IDBFS.dbs[DATA_DIR];
    if (!db || stored === null || !owner) return;
    var now;
    try {
      now = localFiles();
    } catch (error) {
      console.error("the save folder could not be listed", error);
      return;
    }
    var put = Object.keys(now).filter(function (path) {
      return stored[path] !== now[path];
    }).sort();
    var gone = Object.keys(stored).filter(function (path) {
      return !(path in now);
    }).sort().reverse();
    if (!put.length && !gone.length) return;
    var before = stored;
    stored = now;
    pending++;
    var failed = function (error) {
      // the next write-back sends everything again
      if (stored === now) stored = {};
      Module.arboladaStorage.failed++;
      console.error("the save folder could not be written to the browser's storage", error);
    };
    try {
      var transaction = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
      var store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      put.forEach(function (path) {
        IDBFS.loadLocalEntry(path, function (error, entry) {
          if (error) throw error;
          store.put(entry, path);
        });
      });
      gone.forEach(function (path) {
        store.delete(path);
      });
      transaction.oncomplete = function () {
        pending--;
        Module.arboladaStorage.written++;
      };
      transaction.onabort = function () {
        pending--;
        failed(transaction.error);
      };
      // nothing more comes: the storage may write it at once
      if (transaction.commit) transaction.commit();
    } catch (error) {
      pending--;
      stored = before;
      failed(error);
    }
  };
  // A hidden page (another tab, the phone's home screen) draws no frames: the game pauses as at
  // the back key, the sound stops and the save goes to the storage; coming back, the sound
  // goes on (the game stays paused for the player to go on).
  var soundWasRunning = false;
  document.addEventListener("visibilitychange", function () {
    var hidden = document.visibilityState === "hidden";
    if (Module.calledRun) Module.ccall("arbolada_page_visible", null, ["number"], [hidden ? 0 : 1]);
    var sdl = Module.SDL2;
    var sound = sdl && sdl.audioContext;
    if (hidden) {
      soundWasRunning = !!sound && sound.state === "running";
      if (soundWasRunning) sound.suspend();
      Module.arboladaPersist();
    } else if (soundWasRunning && sound) {
      sound.resume();
    }
  });
  window.addEventListener("pagehide", function () {
    Module.arboladaPersist();
    leaveTab();
  });

  // One tab owns the save folder (each tab holds the whole folder in memory and would write it
  // over the other's): the first tab to start takes the lock and keeps it while it is there;
  // another tab of this origin waits, saying so, until the player takes the game over there,
  // which takes the lock from the first tab: that tab writes nothing any more and stops, and
  // offers to take the game back. Browsers without locks play in every tab as before.
  //
  // A page that goes (a reload, another address in the tab) writes its folder back, lets the
  // lock go and leaves word in the tab's storage, so the next page of the same tab takes the
  // game at once, even from a tab that was waiting for it meanwhile, and never waits for its
  // own earlier page. A waiting tab out of sight that the lock comes to starts only once it is
  // in sight: a reload of the playing tab takes the game back from it before it wrote anything.
  var TAKE_OVER = "arbolada.tomar";
  var LOCK = "arbolada-partida";
  // How long the lock may take before this tab says another one has the game (a page of
  // another tab that is just going lets it go a moment later).
  var LOCK_PATIENCE_MS = 1500;
  var owner = true;
  var leaveTab = function () {};
  var gaveUp = false;
  // A page that gave the game up as it went and comes back from the browser's back-forward
  // cache holds what may be older than the storage now: it starts afresh.
  window.addEventListener("pageshow", function (event) {
    if (event.persisted && gaveUp) location.reload();
  });
  function oneTab(start) {
    if (!navigator.locks || !navigator.locks.request) return start();
    var started = false;
    var release = null; // lets the lock go
    var queued = null; // aborts the request in the queue
    var notice = 0;
    function begin() {
      if (started) return;
      started = true;
      window.clearTimeout(notice);
      // (over the notice of the other tab, not over a failed download's)
      if (!failures.length) sayLoading();
      start();
    }
    // The lock's holder: a promise kept until the page lets the lock go.
    function hold(now) {
      return function () {
        window.clearTimeout(notice);
        return new Promise(function (letGo) {
          release = letGo;
          if (now || started || document.visibilityState !== "hidden") return begin();
          document.addEventListener("visibilitychange", function inSight() {
            if (document.visibilityState === "hidden") return;
            document.removeEventListener("visibilitychange", inSight);
            if (release === letGo) begin();
          });
        });
      };
    }
    function take() {
      if (queued) queued.abort();
      queued = null;
      navigator.locks.request(LOCK, { steal: true }, hold(true)).catch(taken);
    }
    // Waits in the queue: when the other tab goes, this one starts by itself.
    function wait(patience) {
      var mine = typeof AbortController === "function" ? new AbortController() : null;
      queued = mine;
      notice = window.setTimeout(function () {
        if (!started) say("Arbolada ya está abierto en otra pestaña.", "Jugar aquí", take, true);
      }, patience);
      navigator.locks.request(LOCK, mine ? { signal: mine.signal } : {}, hold(false))
        .catch(function (error) {
          if (!(mine && mine.signal.aborted)) taken(error);
        });
    }
    // Another page took the lock: a game this page plays stops; a page that had not started
    // waits again.
    function taken() {
      release = null;
      if (gaveUp) return;
      if (started) return lost();
      wait(0);
    }
    leaveTab = function () {
      if (!release) return;
      var letGo = release;
      release = null;
      if (started) {
        gaveUp = true;
        owner = false;
        try {
          sessionStorage.setItem(TAKE_OVER, "1");
        } catch (e) {
          // no tab storage: the next page waits for the lock in the queue
        }
      }
      letGo();
    };
    var takeOver = false;
    try {
      takeOver = sessionStorage.getItem(TAKE_OVER) !== null;
      sessionStorage.removeItem(TAKE_OVER);
    } catch (e) {
      takeOver = false;
    }
    if (takeOver) return take();
    wait(LOCK_PATIENCE_MS);
  }
  // Another tab took the game: nothing of this one reaches the storage any more, its frames and
  // its sound stop, and the player may take it back (a fresh start from what the other wrote).
  function lost() {
    owner = false;
    // (a page still loading never starts its game)
    if (!Module.calledRun) addRunDependency("otra pestaña");
    else if (typeof Module.pauseMainLoop === "function") Module.pauseMainLoop();
    var sound = Module.SDL2 && Module.SDL2.audioContext;
    if (sound && sound.state === "running") sound.suspend();
    if (Module.arboladaKeyboard) Module.arboladaKeyboard.close();
    say("Arbolada se abrió en otra pestaña.", "Jugar aquí", function () {
      try {
        sessionStorage.setItem(TAKE_OVER, "1");
      } catch (e) {
        // no tab storage: the reloaded page waits for a touch on its own button
      }
      location.reload();
    }, true);
  }

  // The page's downloads, the module and the fonts (the build writes their names and sizes in:
  // publish.py), with a progress bar of the bytes received; a download that fails says so in
  // Spanish with a button that tries that download again.
  var DOWNLOADS = "@ARBOLADA_DOWNLOADS@";
  var expected = 0;
  var received = {};
  if (typeof DOWNLOADS === "object") {
    expected = DOWNLOADS.wasm[1];
    DOWNLOADS.fonts.forEach(function (font) {
      expected += font[2];
    });
  }
  function showProgress() {
    if (!estado.classList.contains("carga")) return;
    var got = 0;
    Object.keys(received).forEach(function (name) {
      got += received[name];
    });
    var bar = estado.querySelector(".barra > div");
    if (bar) bar.style.width = Math.min(100, Math.round((100 * got) / (expected || 1))) + "%";
  }
  function sayLoading() {
    say("Cargando…");
    estado.classList.add("carga");
    var bar = document.createElement("div");
    bar.className = "barra";
    bar.appendChild(document.createElement("div"));
    estado.appendChild(bar);
    showProgress();
  }
  sayLoading();
  var failures = [];
  function downloadFailed(retry, error) {
    console.error("a download of the page failed", error);
    failures.push(retry);
    if (failures.length > 1) return;
    say("No se pudo descargar el juego. Revisa tu conexión.", "Reintentar", function () {
      var again = failures;
      failures = [];
      sayLoading();
      again.forEach(function (run) {
        run();
      });
    }, true);
  }
  // The bytes of one file of the page as a Response, counting them as they come.
  function download(name) {
    return fetch(name).then(function (reply) {
      if (!reply.ok) throw new Error("HTTP " + reply.status + " for " + name);
      if (!reply.body || typeof ReadableStream !== "function") return reply;
      var reader = reply.body.getReader();
      received[name] = 0;
      var counted = new ReadableStream({
        pull: function (controller) {
          return reader.read().then(function (part) {
            if (part.done) return controller.close();
            received[name] += part.value.byteLength;
            showProgress();
            controller.enqueue(part.value);
          });
        }
      });
      return new Response(counted, { headers: { "Content-Type": reply.headers.get("Content-Type") || "" } });
    });
  }
  if (typeof DOWNLOADS === "object") {
    // The module: compiled while it arrives where the browser can.
    Module.instantiateWasm = function (imports, ready) {
      var name = DOWNLOADS.wasm[0];
      (function attempt() {
        download(name)
          .then(function (reply) {
            if (WebAssembly.instantiateStreaming && reply.headers.get("Content-Type") === "application/wasm") {
              return WebAssembly.instantiateStreaming(reply, imports);
            }
            return reply.arrayBuffer().then(function (bytes) {
              return WebAssembly.instantiate(bytes, imports);
            });
          })
          .then(function (made) {
            ready(made.instance, made.module);
          })
          .catch(function (error) {
            received[name] = 0;
            downloadFailed(attempt, error);
          });
      })();
      return {};
    };
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    if (typeof DOWNLOADS === "object") {
      DOWNLOADS.fonts.forEach(function (font) {
        var path = font[0];
        addRunDependency("letra " + path);
        (function attempt() {
          download(font[1])
            .then(function (reply) {
              return reply.arrayBuffer();
            })
            .then(function (bytes) {
              FS.mkdirTree(path.substring(0, path.lastIndexOf("/")));
              FS.writeFile(path, new Uint8Array(bytes));
              removeRunDependency("letra " + path);
            })
            .catch(function (error) {
              received[font[1]] = 0;
              downloadFailed(attempt, error);
            });
        })();
      });
    }
    FS.mkdir(DATA_DIR);
    FS.mount(IDBFS, {}, DATA_DIR);
    addRunDependency("datos");
    oneTab(function () {
      FS.syncfs(true, readDone);
    });
    function readDone(error) {
      if (error) console.error("the browser's storage could not be read; starting afresh", error);
      // What the storage holds is what the folder now holds (nothing when it could not be
      // read: the next write-back sends everything).
      stored = error ? {} : localFiles();
      // Pictures an earlier version kept beside the save: the page keeps none now.
      if (FS.analyzePath(DATA_DIR + "/cache").exists) {
        removeTree(DATA_DIR + "/cache");
        Module.arboladaPersist();
      }
      Module.arboladaStorage.ready = true;
      removeRunDependency("datos");
    }
    // The social network the page logs in with and shares on; none given (another server, a
    // plain folder): no dialog opens in this page, the log-in and the share fail at once.
    addRunDependency("ajustes");
    fetch("page-settings.json", { cache: "no-store" })
      .then(function (reply) {
        return reply.ok ? reply.json() : {};
      })
      .catch(function () {
        return {};
      })
      .then(function (settings) {
        var social = settings && settings.social;
        if (typeof social === "string" && /^https?:\/\/[^\s]+\/$/.test(social)) {
          [["graph_url", ""], ["dialog_url", "dialog/oauth"], ["token_url", "oauth/access_token"],
           ["feed_url", "dialog/feed"], ["landing_page", "landing"], ["share_picture", "share.png"],
           ["game_link", "juego"], ["store_link", "tienda"]].forEach(function (setting) {
            Module.arguments.push("--set", "social." + setting[0] + "=" + social + setting[1]);
          });
        } else {
          Module.arguments.push("--set", "social.dialog_url=", "--set", "social.feed_url=");
        }
        removeRunDependency("ajustes");
      });
  });

  Module.onRuntimeInitialized = function () {
    say("");
  };

  // The screen's unsafe edges (a notch, rounded corners, the home bar: the page covers the
  // whole screen, viewport-fit=cover) go to the game in the canvas's pixels, which keeps its
  // controls and texts clear of them: once the game is set up, and again whenever the page's
  // size changes (a turned phone).
  var edges = document.createElement("div");
  edges.id = "bordes";
  document.body.appendChild(edges);
  function tellEdges() {
    if (!Module.calledRun) return;
    var style = getComputedStyle(edges);
    var scale = window.devicePixelRatio || 1;
    var px = function (side) {
      return Math.round((parseFloat(style["padding" + side]) || 0) * scale);
    };
    Module.ccall("arbolada_safe_insets", null, ["number", "number", "number", "number"],
      [px("Left"), px("Top"), px("Right"), px("Bottom")]);
  }
  Module.postRun = Module.postRun || [];
  Module.postRun.push(tellEdges);

  // The service worker keeps this build's files for a start without the network (sw.js);
  // asked for once the game runs, its files are then in the browser's cache already. Browsers
  // give it only to a secure page (HTTPS, or this machine's own address).
  Module.postRun.push(function () {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register("sw.js").catch(function (error) {
      console.warn("the page's files are not kept for a start without the network", error);
    });
  });
  window.addEventListener("resize", tellEdges);
  window.addEventListener("orientationchange", tellEdges);
  Module.onAbort = function () {
    say("El juego se detuvo por un error. Vuelve a cargar la página.");
  };
  Module.print = function (text) {
    console.log(text);
  };
  Module.printErr = function (text) {
    console.warn(text);
  };

  // The phone's keyboard (engine/app/sdl/sdl_browser_keyboard_web.cpp): while a field of the game
  // has the keyboard, this input, invisible, lies over the field and has the focus, so the
  // phone opens its keyboard and types into it; each edit (a letter, a composition's step, the
  // caret) goes to the game's field as the whole text and the caret, Enter and the loss of the
  // focus end the edit. The input's keys stay away from the game's own key handling (which
  // would take Backspace and the arrows from it, and type the letters a second time).
  var KINDS = [
    { inputmode: "text", autocapitalize: "sentences", type: "text" },
    { inputmode: "text", autocapitalize: "words", type: "text" },
    { inputmode: "email", autocapitalize: "none", type: "text" },
    { inputmode: "text", autocapitalize: "none", type: "password" }
  ];
  var field = document.createElement("input");
  field.id = "teclado";
  field.setAttribute("autocorrect", "off");
  field.setAttribute("enterkeyhint", "done");
  field.spellcheck = false;
  field.tabIndex = -1;
  field.hidden = true;
  document.body.appendChild(field);
  var typing = false;
  var composing = false;
  function codePoints(text) {
    return Array.from(text).length;
  }
  function unitsOf(text, caret) {
    return Array.from(text).slice(0, caret).join("").length;
  }
  function tellGame() {
    if (!typing || !Module.calledRun) return;
    var caret = codePoints(field.value.slice(0, field.selectionStart || 0));
    Module.ccall("arbolada_keyboard_edit", null, ["string", "number"], [field.value, caret]);
  }
  function place(x, y, width, height) {
    var scale = Module.canvas.clientWidth / (Module.canvas.width || 1);
    var rect = Module.canvas.getBoundingClientRect();
    field.style.left = rect.left + x * scale + "px";
    field.style.top = rect.top + y * scale + "px";
    field.style.width = Math.max(1, width * scale) + "px";
    field.style.height = Math.max(1, height * scale) + "px";
  }
  Module.arboladaKeyboard = {
    open: function (kind, autofill, text, caret, x, y, width, height) {
      var k = KINDS[kind] || KINDS[0];
      if (field.type !== k.type) field.type = k.type;
      field.setAttribute("inputmode", k.inputmode);
      field.setAttribute("autocapitalize", k.autocapitalize);
      field.setAttribute("autocomplete", autofill || (k.type === "password" ? "current-password" : "off"));
      place(x, y, width, height);
      field.hidden = false;
      typing = true;
      if (!composing) this.set(text, caret);
      if (document.activeElement !== field) field.focus({ preventScroll: true });
    },
    set: function (text, caret) {
      if (composing) return;
      field.value = text;
      var at = unitsOf(text, caret);
      field.setSelectionRange(at, at);
    },
    close: function () {
      typing = false;
      composing = false;
      if (document.activeElement === field) field.blur();
      field.hidden = true;
      field.value = "";
    }
  };
  field.addEventListener("input", tellGame);
  field.addEventListener("compositionstart", function () {
    composing = true;
  });
  field.addEventListener("compositionend", function () {
    composing = false;
    tellGame();
  });
  document.addEventListener("selectionchange", function () {
    if (document.activeElement === field && !composing) tellGame();
  });
  ["keydown", "keypress", "keyup"].forEach(function (type) {
    field.addEventListener(type, function (event) {
      // Escape stays the game's back key.
      if (event.key === "Escape") return;
      event.stopPropagation();
      if (type === "keydown" && event.key === "Enter" && !event.isComposing) {
        event.preventDefault();
        if (typing) Module.ccall("arbolada_keyboard_done", null, [], []);
      }
    });
  });
  field.addEventListener("blur", function () {
    if (typing) Module.ccall("arbolada_keyboard_done", null, [], []);
  });

  // The browser's back (a phone's back button) is the game's back key: the page keeps a history
  // entry of its own above its address (made at the player's first touch: browsers skip entries
  // a page made before anyone touched it), and a back that takes it away goes to the game,
  // the entry made again at once. Where the game would end (the back key on the main menu) the
  // page says that one more back leaves, and that back goes on out of the page; a touch of the
  // game instead keeps the player in it.
  var aviso = document.createElement("div");
  aviso.id = "aviso";
  aviso.hidden = true;
  document.body.appendChild(aviso);
  var entryKept = false;
  var leaving = false;
  function keepEntry() {
    if (entryKept || !owner) return;
    history.pushState({ arbolada: "atras" }, "");
    entryKept = true;
  }
  Module.arboladaLeave = function () {
    leaving = true;
    aviso.textContent = "Vuelve atrás otra vez para salir.";
    aviso.hidden = false;
  };
  window.addEventListener("popstate", function () {
    if (!entryKept || !Module.calledRun || !owner) return;
    entryKept = false;
    // the back after the word: out of the page
    if (leaving) return history.back();
    // the entry comes back at once (a second back may follow quickly), the game takes the key
    // in its next frame
    keepEntry();
    Module.ccall("arbolada_back", null, [], []);
  });
  // (at the touch's end: the moment the browser counts it as the player's)
  window.addEventListener("pointerup", function () {
    if (!Module.calledRun) return;
    if (leaving) {
      leaving = false;
      aviso.hidden = true;
    }
    keepEntry();
  }, { capture: true, passive: true });

  // Browsers start sound only after a touch, and some phones ask before they tell the page how
  // the device moves: both happen on the first touch (and sound again after the page was hidden).
  var askedMotion = false;
  function onTouch() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
    if (!askedMotion && typeof DeviceMotionEvent !== "undefined" &&
        typeof DeviceMotionEvent.requestPermission === "function") {
      askedMotion = true;
      DeviceMotionEvent.requestPermission().catch(function () {});
    }
  }
  ["touchend", "pointerup", "keydown"].forEach(function (type) {
    window.addEventListener(type, onTouch, { capture: true, passive: true });
  });

  // In a plain tab a phone's first touch asks for the whole screen, where the browser allows it
  // (an installed page starts with it, the web manifest asks for it), and keeps the phone
  // upright where it can (most browsers only in full screen). A mouse asks for neither. The ask
  // waits for the game to take the touch: a touch that opens a window (the social network's
  // log-in) leaves the screen as it is, and the next touch asks.
  var windowsOpened = 0;
  var openWindow = window.open;
  window.open = function () {
    windowsOpened++;
    return openWindow.apply(window, arguments);
  };
  var askedScreen = false;
  window.addEventListener("pointerup", function (event) {
    if (askedScreen || event.pointerType !== "touch" || !Module.calledRun) return;
    askedScreen = true;
    var before = windowsOpened;
    var upright = function () {
      if (screen.orientation && screen.orientation.lock)
        screen.orientation.lock("portrait").catch(function () {});
    };
    // two frames: the game's frame that takes the touch has run
    requestAnimationFrame(function () {
      requestAnimationFrame(function () {
        if (windowsOpened !== before) {
          askedScreen = false;
          return;
        }
        var installed = window.matchMedia &&
          (matchMedia("(display-mode: fullscreen)").matches ||
           matchMedia("(display-mode: standalone)").matches);
        var root = document.documentElement;
        if (installed || document.fullscreenElement || !document.fullscreenEnabled ||
            !root.requestFullscreen) return upright();
        root.requestFullscreen({ navigationUI: "hide" }).then(upright, function () {});
      });
    });
  }, { capture: true, passive: true });
})();

// SDL2 2.26 calls this helper of newer emscripten runtimes when it opens the sound device;
// emscripten 3.1.6 does not have it. A suspended sound context resumes on a touch or a key.
// eslint-disable-next-line no-unused-vars
function autoResumeAudioContext(context, elements) {
  var targets = elements || [document, document.getElementById("canvas")];
  function resume() {
    if (context && context.state === "suspended") context.resume();
  }
  ["keydown", "mousedown", "touchstart", "touchend", "pointerup"].forEach(function (type) {
    targets.forEach(function (target) {
      if (target) target.addEventListener(type, resume, { capture: true, passive: true });
    });
  });
}

// SDL2 2.26's sound calls back into the module through dynCall, another helper this emscripten
// only brings when asked for it by name.
// eslint-disable-next-line no-unused-vars
function dynCall(signature, pointer, args) {
  return wasmTable.get(pointer).apply(null, args || []);
}
