// The parts of customising the dashboard: the panel at the top while editing and the toolbar over
// each block. Neither is printed.
import type { JSX } from 'preact';
import { Check, EyeOff, GripVertical, Plus, RotateCcw, X } from 'lucide-preact';
import { Button } from '../../components/Button';
import { noPrint } from '../../components/markers';
import { type BlockId, type BlockSize, SIZES, blockInfo } from '../../lib/dashboardLayout';

interface PanelProps {
  hidden: BlockId[];
  onSave: () => void;
  onCancel: () => void;
  onRestore: () => void;
  onAdd: (block: BlockId) => void;
}

export function EditPanel({ hidden, onSave, onCancel, onRestore, onAdd }: PanelProps) {
  return (
    <div class="vm-card vm-dash-edit-panel" {...noPrint}>
      <div class="vm-dash-edit-text">
        <p class="vm-dash-edit-title">Personalizando o painel</p>
        <p class="vm-muted">
          Arraste pela alça para mudar a ordem, escolha o tamanho (P, M, G) e oculte o que não usa. O último bloco de
          cada linha estica até a borda.
        </p>
      </div>
      <div class="vm-dash-edit-actions">
        <Button size="sm" onClick={onSave}>
          <Check size={16} aria-hidden="true" /> Salvar
        </Button>
        <Button size="sm" variant="ghost" onClick={onCancel}>
          <X size={16} aria-hidden="true" /> Cancelar
        </Button>
        <Button size="sm" variant="outline" onClick={onRestore}>
          <RotateCcw size={16} aria-hidden="true" /> Restaurar padrão
        </Button>
      </div>
      {hidden.length > 0 && (
        <div class="vm-dash-hidden">
          <span class="vm-muted">Ocultos:</span>
          {hidden.map((id) => (
            <button key={id} type="button" class="vm-dash-chip" onClick={() => onAdd(id)}>
              <Plus size={14} aria-hidden="true" />
              {blockInfo(id).title}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

interface ToolbarProps {
  block: BlockId;
  size: BlockSize;
  picked: boolean;
  onResize: (size: BlockSize) => void;
  onHide: () => void;
  handleRef: (el: HTMLButtonElement | null) => void;
  onHandleKey: (e: JSX.TargetedKeyboardEvent<HTMLButtonElement>) => void;
  onHandlePointerDown: (e: JSX.TargetedPointerEvent<HTMLButtonElement>) => void;
}

export function BlockToolbar(props: ToolbarProps) {
  const { block, size, picked, onResize, onHide, handleRef, onHandleKey, onHandlePointerDown } = props;
  const title = blockInfo(block).title;
  return (
    <div class="vm-dash-toolbar" {...noPrint}>
      <button
        type="button"
        ref={handleRef}
        class={`vm-dash-handle${picked ? ' vm-dash-handle-picked' : ''}`}
        aria-label={`Arrastar ${title} (espaço e setas pelo teclado)`}
        aria-pressed={picked}
        onKeyDown={onHandleKey}
        onPointerDown={onHandlePointerDown}
      >
        <GripVertical size={16} aria-hidden="true" />
        <span class="vm-ellipsis">{title}</span>
      </button>
      <div class="vm-dash-sizes" role="group" aria-label={`Tamanho de ${title}`}>
        {SIZES.map((s) => (
          <button
            key={s.size}
            type="button"
            class="vm-dash-size"
            title={s.label}
            aria-pressed={s.size === size}
            onClick={() => onResize(s.size)}
          >
            {s.short}
          </button>
        ))}
      </div>
      <button type="button" class="vm-dash-hide" aria-label={`Ocultar ${title}`} title="Ocultar" onClick={onHide}>
        <EyeOff size={16} aria-hidden="true" />
      </button>
    </div>
  );
}
