// The page a social network dialog opened by the game comes back to (its redirect address).
// The answer, this page's query, leaves the address bar at once and goes to the game: to the
// game's page, which waits for it on a channel of this origin
// (engine/social/facebook_page_web.h); or, when the game's own tab came here (the browser
// refused the window), back to the game's address through this tab's storage, where the page
// that starts again finds it.
(function () {
  "use strict";
  var answer = window.location.search.replace(/^\?/, "");
  window.history.replaceState(null, "", window.location.pathname);
  var back = null;
  try {
    if (sessionStorage.getItem("arbolada.dialog.pending") !== null) {
      sessionStorage.setItem("arbolada.dialog.answer", answer);
      back = sessionStorage.getItem("arbolada.dialog.return") || "./";
    }
  } catch (e) {
    back = null;
  }
  if (back !== null) {
    var target = new URL("./", window.location.href).href;
    try {
      var address = new URL(back, window.location.href);
      if (address.origin === window.location.origin) target = address.href;
    } catch (e) {
      // not an address: the game's page without one
    }
    window.location.replace(target);
    return;
  }
  if (typeof BroadcastChannel === "function") {
    new BroadcastChannel("arbolada-dialogo").postMessage(answer);
  }
  // A log-in's answer (it carries the log-in's state) leaves the window to the game, whose
  // log-in may go on in it. Any other closes it after a moment for the message to leave (a
  // tab over the game's page keeps the game from running until it is gone); a tab the browser
  // does not let close keeps saying that the player may go back to the game.
  if (!new URLSearchParams(answer).has("state")) {
    window.setTimeout(function () {
      window.close();
    }, 200);
  }
})();
