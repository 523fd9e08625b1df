// The page around the browser's test program (emscripten's pre-js). The run is an export called
// through WebAssembly.promising, and the transport's wait (arbolada_fetch_wait) is made a
// suspending import: a case waiting for a transfer suspends until a transfer ends or the wait's
// time is up, while the browser moves the transfers. GoogleTest's output is kept line by line in
// Module.arboladaTests.output, the outcome in .done and .code (0: every case passed).
// index.html?filter=PATTERN runs only the cases GoogleTest's filter picks.
(function () {
  "use strict";
  var filter = new URLSearchParams(window.location.search).get("filter") || "";
  var tests = { output: [], done: false, code: null };
  Module.arboladaTests = tests;
  function end(code, line) {
    if (line) tests.output.push(line);
    tests.code = code;
    tests.done = true;
  }
  Module.print = function (text) {
    tests.output.push(text);
    console.log(text);
  };
  Module.printErr = function (text) {
    tests.output.push(text);
    console.warn(text);
  };
  Module.onAbort = function (what) {
    end(134, "aborted: " + what);
  };
  if (typeof WebAssembly.Suspending !== "function" || typeof WebAssembly.promising !== "function") {
    end(2, "this browser has no WebAssembly promise integration (JSPI)");
    return;
  }

  function waitForTransfer(ms) {
    return new Promise(function (resolve) {
      var timer = 0;
      var wake = function () {
        if (Module.arboladaFetchWake !== wake) return;
        Module.arboladaFetchWake = null;
        clearTimeout(timer);
        resolve();
      };
      Module.arboladaFetchWake = wake;
      timer = setTimeout(wake, ms);
    });
  }
  Module.arboladaFetchCanWait = true;
  Module.instantiateWasm = function (imports, receive) {
    /* global arbolada_fetch_wait */
    var found = false;
    Object.keys(imports.env).forEach(function (name) {
      if (imports.env[name] === arbolada_fetch_wait) {
        imports.env[name] = new WebAssembly.Suspending(waitForTransfer);
        found = true;
      }
    });
    if (!found) {
      end(2, "the module does not import arbolada_fetch_wait");
      return {};
    }
    WebAssembly.instantiateStreaming(fetch("arbolada_unit_tests.wasm"), imports)
      .then(function (result) {
        receive(result.instance, result.module);
      })
      .catch(function (error) {
        end(2, "the module did not load: " + error);
      });
    return {};
  };
  Module.onRuntimeInitialized = function () {
    var run = WebAssembly.promising(Module.asm.arbolada_run_tests);
    var size = lengthBytesUTF8(filter) + 1;
    var at = _malloc(size);
    stringToUTF8(filter, at, size);
    run(at).then(function (code) {
      end(code);
    }, function (error) {
      end(134, "the run threw: " + (error && error.stack || error));
    });
  };
})();
