// Shows the window's last screen, which the shell puts in the main page before the page's code, once
// the faces it is drawn in have loaded. Laid out before them, each of its sizes and weights was
// matched against the system's fonts while they loaded: thousands of font matches at every start.
// Should a face fail to load, the screen shows all the same, in the fallback.
const faces = ["1em 'Space Grotesk Variable'", "400 1em 'JetBrains Mono'", "500 1em 'JetBrains Mono'"];
Promise.allSettled(faces.map((face) => document.fonts.load(face))).then(() =>
  document.getElementById("last-screen")?.classList.add("faces-loaded"),
);
