// The page a social network dialog opened by the game comes back to (its redirect address):
// hands the dialog's answer, this page's query, to the game's page, which waits for it on a
// channel of this origin (engine/platform/facebook_page_web.h), and closes its own tab. The
// answer leaves the address bar at once.
(function () {
  "use strict";
  var answer = window.location.search.replace(/^\?/, "");
  window.history.replaceState(null, "", window.location.pathname);
  if (typeof BroadcastChannel === "function") {
    new BroadcastChannel("arbolada-dialogo").postMessage(answer);
  }
  // A moment for the message to leave before the tab goes; a tab the browser does not let
  // close keeps saying that the player may go back to the game.
  window.setTimeout(function () {
    window.close();
  }, 200);
})();
