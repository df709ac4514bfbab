// The copy button of an entry made from a boleto: the code goes to the clipboard when it is time
// to pay, and for a moment the button says so.
import { useEffect, useRef, useState } from 'preact/hooks';
import { Barcode, Check } from 'lucide-preact';
import { Button } from '../../components/Button';

/** How long "Copiado" and the green check stay. */
const COPIED_MS = 1500;

export function BoletoCopy({ code }: { code: string }) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<number | undefined>(undefined);
  useEffect(() => () => window.clearTimeout(timer.current), []);

  const copy = async () => {
    await navigator.clipboard.writeText(code);
    setCopied(true);
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(() => setCopied(false), COPIED_MS);
  };
  const label = copied ? 'Copiado' : 'Copiar o código do boleto';
  return (
    <Button size="icon" variant="ghost" title={label} aria-label={label} onClick={() => void copy().catch(() => undefined)}>
      {copied ? <Check size={16} class="vm-income" aria-hidden="true" /> : <Barcode size={16} aria-hidden="true" />}
    </Button>
  );
}
