import { AnimatedLockup, Mark } from './Brand';

export type LoaderVariant = 'page' | 'compact' | 'screen';

/** A status with the animated brand; the animation stops under reduced motion. */
export function Loader({ variant = 'page', message }: { variant?: LoaderVariant; message?: string }) {
  return (
    <div class={`vm-loader vm-loader-${variant}`} role="status" aria-label={message ?? 'Carregando'}>
      {variant === 'screen' ? <AnimatedLockup height={56} /> : <Mark size={variant === 'compact' ? 32 : 48} animated />}
      {message && <p class="vm-loader-message">{message}</p>}
    </div>
  );
}
