/** The error of a form or an action, shown only when there is one. */
export function ErrorLine({ text }: { text?: string | null }) {
  if (!text) return null;
  return (
    <p class="vm-error-line" role="alert">
      {text}
    </p>
  );
}
