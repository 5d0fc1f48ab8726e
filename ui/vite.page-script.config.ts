// Build of the script the program puts into its pages (src/bridge/page-script): one classic
// script, no imports, written beside the C++ that embeds it. `npm run build:page-script` writes it;
// the program's build embeds the file as it is checked in, so a build without the web UI needs no
// npm, and the unit test tests/unit/page-script-build.test.ts fails when it is not what the source
// builds to.
import { basename, dirname } from 'node:path';
import { fileURLToPath, URL } from 'node:url';
import { defineConfig } from 'vite';

/** The built script, checked in. */
export const pageScriptFile = fileURLToPath(new URL('../desktop/webview/bridge/bridge_script.generated.js', import.meta.url));

export default defineConfig({
  publicDir: false,
  logLevel: 'warn',
  build: {
    outDir: dirname(pageScriptFile),
    // The folder holds the C++ sources: only the one file is written.
    emptyOutDir: false,
    target: 'es2022',
    minify: false,
    lib: {
      entry: fileURLToPath(new URL('./src/bridge/page-script/main.ts', import.meta.url)),
      formats: ['iife'],
      name: 'quorvelPageScript',
      fileName: () => basename(pageScriptFile),
    },
    rolldownOptions: {
      output: {
        // Strict, as the modules it is built from are.
        strict: true,
        banner:
          '// The page script of the program (ui/src/bridge/page-script), built by `npm run build:page-script` in ui/.\n' +
          '// Generated: do not edit.',
      },
    },
  },
});
