// Builds the interface into the repository's dist/, which the native build compresses and
// compiles into the executable. The output keeps a fixed shape: index.html, one main module,
// one shared chunk (view runtime, transport, formatting), one style sheet, the two fonts, and
// one chunk per lazily loaded page, and the month chart that some of those pages share.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

const root = fileURLToPath(new URL('.', import.meta.url));

// Modules that every chunk needs: they go into the shared chunk, never into a page chunk.
// Pages import the controls and stores too, so those live there as well.
const shared = [
  '/node_modules/preact/',
  '/node_modules/@preact/signals',
  '/node_modules/lucide-preact/',
  '/node_modules/d3-',
  '/node_modules/internmap/',
  ...['lib', 'api', 'components', 'stores'].map((dir) => fileURLToPath(new URL(`./src/${dir}/`, import.meta.url))),
].map((part) => part.replace(/\\/g, '/'));

export default defineConfig({
  root,
  base: '/',
  publicDir: false,
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  build: {
    outDir: fileURLToPath(new URL('../dist', import.meta.url)),
    emptyOutDir: true,
    assetsDir: 'assets',
    target: 'es2022',
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    reportCompressedSize: false,
    rollupOptions: {
      output: {
        // The one style sheet is named after the main module, like it.
        assetFileNames: (asset) =>
          (asset.names ?? []).some((name) => name.endsWith('.css'))
            ? 'assets/index-[hash][extname]'
            : 'assets/[name]-[hash][extname]',
        manualChunks(id) {
          const path = id.replace(/\\/g, '/');
          // The month chart is its own chunk, loaded with the pages that show it.
          if (path.endsWith('/components/charts/IncomeExpenseChart.tsx')) return 'IncomeExpenseChart';
          return shared.some((part) => path.includes(part)) ? 'shared' : undefined;
        },
      },
    },
  },
});
