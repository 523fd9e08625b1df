// The tests' page (a pre-js after page.js, in the test page's module only): what the page tests
// and the page's benchmarks use beside the questions the module answers them
// (engine/app/sdl/sdl_browser_test_hooks_web.cpp).
//
//   index.html?script=NAME     plays scripts/NAME (a script of the script driver) and reports
//                              each line in Module.arboladaScript
//
// Module.arboladaFrames: the number of frames drawn, and when each of the last ones started and
// how long it took in the module (ms).
(function () {
  "use strict";
  var SCRIPT_FILE = "/guion.txt";
  var script = new URLSearchParams(window.location.search).get("script");
  Module.arboladaFrames = { count: 0, started: [], took: [] };
  if (script === null) return;
  function fail(text, why) {
    var estado = document.getElementById("estado");
    estado.hidden = false;
    estado.textContent = text;
    Module.arboladaScript = { lines: [], output: String(why), done: true, code: 2 };
  }
  if (!/^[A-Za-z0-9_.-]+$/.test(script) || script.charAt(0) === ".") {
    fail("El guion pedido no tiene un nombre válido.", "bad script name: " + script);
    throw new Error("bad script name: " + script);
  }
  Module.arguments.push("--script", SCRIPT_FILE);
  Module.preRun.push(function () {
    addRunDependency("guion");
    fetch("scripts/" + script, { cache: "no-store" })
      .then(function (reply) {
        if (!reply.ok) throw new Error("HTTP " + reply.status);
        return reply.text();
      })
      .then(function (text) {
        FS.writeFile(SCRIPT_FILE, text);
        removeRunDependency("guion");
      })
      .catch(function (error) {
        fail("No se pudo cargar el guion " + script + ".", error);
      });
  });
})();
